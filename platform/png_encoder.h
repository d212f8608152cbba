// PNG files of pictures, through libspng: the one writer of the tree's shots,
// screenshots, title pictures and test pictures. Holds no machine state.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace pc::png {

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
};

enum class Colour { indexed, grey, rgb, rgba };

// One byte a pixel into a palette is what the tree writes; the other kinds
// are what other programs write, for the tests and seeds of the title reader.
struct Image {
  int width = 0;
  int height = 0;
  Colour colour = Colour::indexed;
  // Bits a sample: 1, 2, 4 or 8 for indexed and grey, 8 for rgb and rgba.
  int bit_depth = 8;
  // Rows from the top, each as PNG packs it: samples of less than a byte
  // high bits first, each row starting on a byte of its own.
  std::span<const std::uint8_t> pixels;
  // Indexed: 1 to 256 colours, no more than the bit depth can index.
  std::span<const Rgb> palette;
  // Indexed: the opacity of the first palette entries (0 transparent, 255
  // opaque); entries past its end are opaque. Empty: all opaque.
  std::span<const std::uint8_t> alpha;
};

// A picture of any kind, without a palette.
inline Image image(int width, int height, Colour colour, int bit_depth,
                   std::span<const std::uint8_t> pixels) {
  Image out;
  out.width = width;
  out.height = height;
  out.colour = colour;
  out.bit_depth = bit_depth;
  out.pixels = pixels;
  return out;
}

// An 8-bit indexed picture, the kind the tree writes.
inline Image indexed(int width, int height, std::span<const std::uint8_t> pixels,
                     std::span<const Rgb> palette, std::span<const std::uint8_t> alpha = {}) {
  Image out = image(width, height, Colour::indexed, 8, pixels);
  out.palette = palette;
  out.alpha = alpha;
  return out;
}

// The bytes of the PNG file; false, with the reason in `error`, for an image
// that does not hold together or that the encoder refuses.
bool encode(const Image& image, std::vector<std::uint8_t>& png, std::string& error);

// Writes the file at `path`; false with "cannot write PATH: reason", the
// system's reason when the file could not be made or written.
bool write(const std::string& path, const Image& image, std::string& error);

}  // namespace pc::png
