/*
 * Turns the files of a headless run into values a test can compare: PNG shots into palette
 * indices, states into JSON, the trace into ticks and texts. Shots pass through read_file, and
 * read_shot adds a check of the height to read_any_shot. Missing or malformed shots and states
 * throw, so a test stops there instead of comparing empty data.
 */
#include "tests/support/outputs.h"

#include <spng.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>

namespace support {

// A file that cannot be opened yields no characters and no error; callers must test for empty
// where that matters.
std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void write_file(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void write_file(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  write_file(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

Shot read_any_shot(const std::filesystem::path& path) {
  const std::string png = read_file(path);
  if (png.empty()) throw std::runtime_error("no shot " + path.string());
  const std::unique_ptr<spng_ctx, void (*)(spng_ctx*)> ctx(spng_ctx_new(0), spng_ctx_free);
  // The decoder reads from `png` in place; declared before the context, the string outlives it.
  spng_set_png_buffer(ctx.get(), png.data(), png.size());
  Shot shot;
  spng_ihdr ihdr{};
  if (spng_get_ihdr(ctx.get(), &ihdr) != 0 || ihdr.width != 640 ||
      (ihdr.height != 480 && ihdr.height != 400) || ihdr.color_type != SPNG_COLOR_TYPE_INDEXED) {
    throw std::runtime_error("bad shot " + path.string());
  }
  shot.height = static_cast<int>(ihdr.height);
  // One byte a pixel: 640 x 480 takes 307200.
  shot.pixels.resize(static_cast<std::size_t>(shot.width * shot.height));
  if (spng_decode_image(ctx.get(), shot.pixels.data(), shot.pixels.size(), SPNG_FMT_PNG, 0) != 0)
    throw std::runtime_error("bad shot " + path.string());
  spng_plte plte{};
  // A shot without a readable palette is accepted, with `palette` left empty.
  if (spng_get_plte(ctx.get(), &plte) == 0) {
    for (std::uint32_t k = 0; k < plte.n_entries; ++k) {
      shot.palette.insert(shot.palette.end(),
                          {plte.entries[k].red, plte.entries[k].green, plte.entries[k].blue});
    }
  }
  return shot;
}

Shot read_shot(const std::filesystem::path& path, int height) {
  Shot shot = read_any_shot(path);
  if (shot.height != height) throw std::runtime_error("bad shot " + path.string());
  return shot;
}

nlohmann::json read_state(const std::filesystem::path& path) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error("no state file " + path.string());
  return nlohmann::json::parse(in);
}

std::vector<TraceLine> parse_trace(const std::string& text) {
  std::vector<TraceLine> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("tick=", 0) != 0) continue;
    const auto space = line.find(' ');
    TraceLine t;
    // "tick=120 call=0705" has its space at 8, so 3 characters from 5 give 120, and the rest is
    // "call=0705". Without a space the number runs to the line's end and `what` is empty. No
    // digits after "tick=" makes stoull throw.
    t.tick = std::stoull(line.substr(5, space - 5));
    t.what = space == std::string::npos ? "" : line.substr(space + 1);
    lines.push_back(std::move(t));
  }
  return lines;
}

}  // namespace support
