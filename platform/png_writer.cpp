// Indexed PNG of the visual page through libspng.
#include "platform/png_writer.h"

#include <spng.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/dac.h"
#include "platform/machine.h"

namespace pc {

namespace {

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
struct ContextFree {
  void operator()(spng_ctx* c) const { spng_ctx_free(c); }
};

}  // namespace

bool write_screenshot(const std::string& path, std::string& error) {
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
  header.width = kScreenWidth;
  header.height = kScreenHeight;
  header.bit_depth = 8;
  header.color_type = SPNG_COLOR_TYPE_INDEXED;
  spng_plte palette{};
  palette.n_entries = 256;
  const auto& entries = dac().entries();
  for (std::size_t i = 0; i < entries.size(); ++i) {
    palette.entries[i].red = to_8_bits(entries[i].r);
    palette.entries[i].green = to_8_bits(entries[i].g);
    palette.entries[i].blue = to_8_bits(entries[i].b);
    palette.entries[i].alpha = 255;
  }
  const auto& page = video().pages[static_cast<std::size_t>(video().visual_page & 1)];
  int status = spng_set_png_file(ctx.get(), file.get());
  if (status == 0) status = spng_set_ihdr(ctx.get(), &header);
  if (status == 0) status = spng_set_plte(ctx.get(), &palette);
  if (status == 0)
    status =
        spng_encode_image(ctx.get(), page.data(), page.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE);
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

}  // namespace pc
