// Indexed PNGs of what the screen shows, through libspng.
#include "platform/png_writer.h"

#include <spng.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/screen_picture.h"

namespace pc {

namespace {

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
struct ContextFree {
  void operator()(spng_ctx* c) const { spng_ctx_free(c); }
};

}  // namespace

bool write_png(const std::string& path, const ScreenPicture& picture, std::string& error) {
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
  if (!file) {
    error = "cannot write " + path + ": " + std::strerror(errno);
    return false;
  }
  std::unique_ptr<spng_ctx, ContextFree> ctx(spng_ctx_new(SPNG_CTX_ENCODER));
  if (!ctx) {
    error = "cannot write " + path + ": out of memory";
    return false;
  }
  spng_ihdr header{};
  header.width = static_cast<std::uint32_t>(picture.width);
  header.height = static_cast<std::uint32_t>(picture.height);
  header.bit_depth = 8;
  header.color_type = SPNG_COLOR_TYPE_INDEXED;
  spng_plte palette{};
  palette.n_entries = static_cast<std::uint32_t>(picture.colour_count);
  for (std::size_t i = 0; i < palette.n_entries; ++i) {
    palette.entries[i].red = picture.colours[i].r;
    palette.entries[i].green = picture.colours[i].g;
    palette.entries[i].blue = picture.colours[i].b;
    palette.entries[i].alpha = 255;
  }
  int status = spng_set_png_file(ctx.get(), file.get());
  if (status == 0) status = spng_set_ihdr(ctx.get(), &header);
  if (status == 0) status = spng_set_plte(ctx.get(), &palette);
  if (status == 0)
    status = spng_encode_image(ctx.get(), picture.pixels.data(), picture.pixels.size(),
                               SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE);
  if (status != 0) {
    error = "cannot write " + path + ": " + spng_strerror(status);
    return false;
  }
  if (std::fflush(file.get()) != 0) {
    error = "cannot write " + path + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

bool write_screenshot(const std::string& path, std::string& error) {
  ScreenPicture picture;
  picture_of_page(picture);
  return write_png(path, picture, error);
}

bool write_text_screenshot(const std::string& path, const TextScreen& screen, std::string& error) {
  ScreenPicture picture;
  picture_of_text(picture, screen, false);
  return write_png(path, picture, error);
}

}  // namespace pc
