#include "platform/png_encoder.h"

#include <spng.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace pc::png {
namespace {

struct ContextFree {
  void operator()(spng_ctx* c) const { spng_ctx_free(c); }
};
struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

int channels(Colour colour) {
  switch (colour) {
    case Colour::rgb:
      return 3;
    case Colour::rgba:
      return 4;
    case Colour::indexed:
    case Colour::grey:
      return 1;
  }
  return 1;
}

std::uint8_t colour_type(Colour colour) {
  switch (colour) {
    case Colour::grey:
      return SPNG_COLOR_TYPE_GRAYSCALE;
    case Colour::rgb:
      return SPNG_COLOR_TYPE_TRUECOLOR;
    case Colour::rgba:
      return SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
    case Colour::indexed:
      return SPNG_COLOR_TYPE_INDEXED;
  }
  return SPNG_COLOR_TYPE_INDEXED;
}

// What does not hold together in the image, or "".
std::string fault(const Image& image) {
  const std::string size = std::to_string(image.width) + " x " + std::to_string(image.height);
  if (image.width <= 0 || image.height <= 0) return "a picture of " + size + " pixels";
  const bool small_samples = image.colour == Colour::indexed || image.colour == Colour::grey;
  const int depth = image.bit_depth;
  if (depth != 8 && !(small_samples && (depth == 1 || depth == 2 || depth == 4))) {
    return std::to_string(depth) + " bits a sample";
  }
  const std::uint64_t row_bits = static_cast<std::uint64_t>(image.width) *
                                 static_cast<std::uint64_t>(channels(image.colour)) *
                                 static_cast<std::uint64_t>(depth);
  const std::uint64_t bytes = (row_bits + 7) / 8 * static_cast<std::uint64_t>(image.height);
  if (image.pixels.size() != bytes) {
    return size + " pixels need " + std::to_string(bytes) + " bytes, not " +
           std::to_string(image.pixels.size());
  }
  if (image.colour != Colour::indexed) {
    if (!image.palette.empty() || !image.alpha.empty()) return "a palette without indexed pixels";
    return "";
  }
  const std::size_t most = std::min<std::size_t>(256, std::size_t{1} << depth);
  if (image.palette.empty() || image.palette.size() > most) {
    return "a palette of " + std::to_string(image.palette.size()) + " colours (1 to " +
           std::to_string(most) + ")";
  }
  if (image.alpha.size() > image.palette.size()) {
    return "opacity for " + std::to_string(image.alpha.size()) + " of " +
           std::to_string(image.palette.size()) + " colours";
  }
  return "";
}

// The file's bytes, or false with the bare reason.
bool encode_bytes(const Image& image, std::vector<std::uint8_t>& png, std::string& why) {
  why = fault(image);
  if (!why.empty()) return false;
  std::unique_ptr<spng_ctx, ContextFree> ctx(spng_ctx_new(SPNG_CTX_ENCODER));
  if (!ctx) {
    why = std::strerror(ENOMEM);
    return false;
  }
  spng_ihdr header{};
  header.width = static_cast<std::uint32_t>(image.width);
  header.height = static_cast<std::uint32_t>(image.height);
  header.bit_depth = static_cast<std::uint8_t>(image.bit_depth);
  header.color_type = colour_type(image.colour);
  int status = spng_set_option(ctx.get(), SPNG_ENCODE_TO_BUFFER, 1);
  if (status == 0) status = spng_set_ihdr(ctx.get(), &header);
  if (status == 0 && image.colour == Colour::indexed) {
    spng_plte palette{};
    palette.n_entries = static_cast<std::uint32_t>(image.palette.size());
    for (std::size_t i = 0; i < image.palette.size(); ++i) {
      palette.entries[i].red = image.palette[i].r;
      palette.entries[i].green = image.palette[i].g;
      palette.entries[i].blue = image.palette[i].b;
    }
    status = spng_set_plte(ctx.get(), &palette);
    if (status == 0 && !image.alpha.empty()) {
      spng_trns opacity{};
      opacity.n_type3_entries = static_cast<std::uint32_t>(image.alpha.size());
      std::copy(image.alpha.begin(), image.alpha.end(), opacity.type3_alpha);
      status = spng_set_trns(ctx.get(), &opacity);
    }
  }
  if (status == 0) {
    // The encoder only reads the pixels, though its interface takes them writable.
    status = spng_encode_image(ctx.get(), const_cast<std::uint8_t*>(image.pixels.data()),
                               image.pixels.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE);
  }
  std::size_t length = 0;
  void* buffer = status == 0 ? spng_get_png_buffer(ctx.get(), &length, &status) : nullptr;
  if (buffer == nullptr) {
    why = spng_strerror(status);
    return false;
  }
  const auto* bytes = static_cast<const std::uint8_t*>(buffer);
  png.assign(bytes, bytes + length);
  std::free(buffer);
  return true;
}

}  // namespace

bool encode(const Image& image, std::vector<std::uint8_t>& png, std::string& error) {
  if (encode_bytes(image, png, error)) return true;
  error = "cannot make a PNG: " + error;
  return false;
}

bool write(const std::string& path, const Image& image, std::string& error) {
  std::vector<std::uint8_t> png;
  if (!encode_bytes(image, png, error)) {
    error = "cannot write " + path + ": " + error;
    return false;
  }
  errno = 0;
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
  const bool written = file && std::fwrite(png.data(), 1, png.size(), file.get()) == png.size() &&
                       std::fclose(file.release()) == 0;
  if (!written) {
    error = "cannot write " + path + ": " +
            (errno != 0 ? std::strerror(errno) : "the file was cut short");
    return false;
  }
  return true;
}

}  // namespace pc::png
