// Indexed PNG of the visual page through libspng.
#include "platform/png_writer.h"

#include <spng.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "i18n/translate.h"
#include "platform/dac.h"
#include "platform/machine.h"
#include "platform/text_screen.h"

namespace pc {

namespace {

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
struct ContextFree {
  void operator()(spng_ctx* c) const { spng_ctx_free(c); }
};

std::string cannot_write(const std::string& path, const char* why) {
  return i18n::format(_("cannot write %s: %s"), path.c_str(), why);
}

struct Rgb8 {
  std::uint8_t r, g, b;
};

bool write_indexed_png(const std::string& path, const std::uint8_t* pixels, int width, int height,
                       const Rgb8* colours, int count, std::string& error) {
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
  if (!file) {
    error = cannot_write(path, std::strerror(errno));
    return false;
  }
  std::unique_ptr<spng_ctx, ContextFree> ctx(spng_ctx_new(SPNG_CTX_ENCODER));
  if (!ctx) {
    error = cannot_write(path, _("out of memory"));
    return false;
  }
  spng_ihdr header{};
  header.width = static_cast<std::uint32_t>(width);
  header.height = static_cast<std::uint32_t>(height);
  header.bit_depth = 8;
  header.color_type = SPNG_COLOR_TYPE_INDEXED;
  spng_plte palette{};
  palette.n_entries = static_cast<std::uint32_t>(count);
  for (int i = 0; i < count; ++i) {
    palette.entries[i].red = colours[i].r;
    palette.entries[i].green = colours[i].g;
    palette.entries[i].blue = colours[i].b;
    palette.entries[i].alpha = 255;
  }
  const std::size_t size = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  int status = spng_set_png_file(ctx.get(), file.get());
  if (status == 0) status = spng_set_ihdr(ctx.get(), &header);
  if (status == 0) status = spng_set_plte(ctx.get(), &palette);
  if (status == 0)
    status = spng_encode_image(ctx.get(), pixels, size, SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE);
  if (status != 0) {
    error = cannot_write(path, spng_strerror(status));
    return false;
  }
  if (std::fflush(file.get()) != 0) {
    error = cannot_write(path, std::strerror(errno));
    return false;
  }
  return true;
}

}  // namespace

bool write_screenshot(const std::string& path, std::string& error) {
  Rgb8 colours[256];
  const auto& entries = dac().entries();
  for (std::size_t i = 0; i < entries.size(); ++i)
    colours[i] = {to_8_bits(entries[i].r), to_8_bits(entries[i].g), to_8_bits(entries[i].b)};
  const auto& page = video().pages[static_cast<std::size_t>(video().visual_page & 1)];
  return write_indexed_png(path, page.data(), kScreenWidth, kScreenHeight, colours, 256, error);
}

bool write_text_screenshot(const std::string& path, const TextScreen& screen, std::string& error) {
  std::vector<std::uint8_t> picture(static_cast<std::size_t>(kTextPictureWidth) *
                                    kTextPictureHeight);
  screen.render(picture, false);
  Rgb8 colours[16];
  for (std::size_t i = 0; i < 16; ++i)
    colours[i] = {text_palette()[i].r, text_palette()[i].g, text_palette()[i].b};
  return write_indexed_png(path, picture.data(), kTextPictureWidth, kTextPictureHeight, colours, 16,
                           error);
}

}  // namespace pc
