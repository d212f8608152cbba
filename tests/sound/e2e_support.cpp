#include "tests/sound/e2e_support.h"

#include <gtest/gtest.h>
#include <spng.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

#include "tests/audio/xmi_fixture.h"

namespace e2e {

namespace fs = std::filesystem;

namespace {

std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  std::string text(static_cast<std::size_t>(in.tellg()), '\0');
  in.seekg(0);
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  return text;
}

std::vector<TraceLine> parse_trace(const std::string& text) {
  std::vector<TraceLine> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("tick=", 0) != 0) continue;
    const auto space = line.find(' ');
    TraceLine t;
    t.tick = std::stoull(line.substr(5, space - 5));
    t.what = space == std::string::npos ? "" : line.substr(space + 1);
    lines.push_back(t);
  }
  return lines;
}

// A sequence that is silent for `intervals` (120 a second) and then ends.
fixture::Bytes silence(int intervals) {
  fixture::Bytes events;
  for (; intervals > 0; intervals -= 127) {
    events.push_back(static_cast<std::uint8_t>(intervals > 127 ? 127 : intervals));
  }
  events.insert(events.end(), std::begin(fixture::kEnd), std::end(fixture::kEnd));
  return events;
}

}  // namespace

Run::Run(Run&& other) noexcept
    : status(other.status), dir(std::move(other.dir)), trace(std::move(other.trace)) {
  other.dir.clear();
}

Run::~Run() {
  std::error_code ignored;
  if (!dir.empty() && std::getenv("QUIRVAN_KEEP_RUNS") == nullptr) fs::remove_all(dir, ignored);
}

nlohmann::json Run::state(const std::string& name) const {
  return nlohmann::json::parse(slurp(fs::path(dir) / name));
}

std::vector<std::uint8_t> Run::shot(const std::string& name) const {
  const std::string png = slurp(fs::path(dir) / name);
  spng_ctx* ctx = spng_ctx_new(0);
  spng_set_png_buffer(ctx, png.data(), png.size());
  std::size_t size = 0;
  std::vector<std::uint8_t> pixels;
  if (spng_decoded_image_size(ctx, SPNG_FMT_PNG, &size) == 0) {
    pixels.resize(size);
    if (spng_decode_image(ctx, pixels.data(), size, SPNG_FMT_PNG, 0) != 0) pixels.clear();
  }
  spng_ctx_free(ctx);
  return pixels;
}

std::size_t Run::index_of(const std::string& what, std::size_t from) const {
  for (std::size_t i = from; i < trace.size(); ++i) {
    if (trace[i].what.rfind(what, 0) == 0) return i;
  }
  return trace.size();
}

long long Run::tick_of(const std::string& what, std::size_t from) const {
  const std::size_t i = index_of(what, from);
  return i < trace.size() ? static_cast<long long>(trace[i].tick) : -1;
}

Run run(const authoring::Issue& issue, const std::string& script,
        const std::vector<std::string>& options) {
  static int counter = 0;
  Run r;
  const fs::path dir =
      fs::path(::testing::TempDir()) /
      ("quirvan-sound-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
  fs::remove_all(dir);
  fs::create_directories(dir);
  r.dir = dir.string();
  {
    const authoring::Bytes bytes = authoring::write_issue(issue);
    std::ofstream(dir / "QUIRVAN1.DAT", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    std::ofstream(dir / "script.txt") << script;
  }
  std::string command = "cd '" + dir.string() +
                        "' && '" QUIRVAN_BIN "' --headless --script=script.txt" +
                        " --file=QUIRVAN1.DAT --trace=trace.txt";
  for (const auto& o : options) command += " " + o;
  command += " > stdout.txt 2> stderr.txt";
  const int raw = std::system(command.c_str());
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  if (fs::exists(dir / "trace.txt")) r.trace = parse_trace(slurp(dir / "trace.txt"));
  return r;
}

authoring::Issue standard_issue() {
  authoring::Issue issue;
  auto samples = [](std::uint32_t n) { return authoring::Bytes(n, 0x80); };
  issue.sounds.opening = samples(kOpening);
  issue.sounds.farewell = samples(kFarewell);
  issue.sounds.section_enter = samples(kEnter);
  issue.sounds.section_exit = samples(kExit);
  issue.sounds.flash = samples(kFlash);
  // File 0: sequence 0 lasts two seconds, 1 one second. File 1: three sequences.
  issue.music[0] = fixture::xdir_cat({silence(240), silence(120)});
  issue.music[1] = fixture::xdir_cat({silence(120), silence(120), silence(60)});
  issue.title.assign(authoring::kTitleWidth * authoring::kTitleHeight, 0);
  issue.phrases = {"HOLA", "CHAU"};
  issue.sections = {
      {"Menu music", "same file and sequence as the menu\n", 0, 0},
      {"Other file", "file 1, sequence 2\n", 1, 2},
      {"Same file", "file 0, sequence 1\n", 0, 1},
      {"Silence", "file 1, no music\n", 1, 9},
  };
  return issue;
}

}  // namespace e2e
