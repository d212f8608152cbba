// The title picture: PNG or BMP files to and from the viewer's palette indices.
#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace authoring {

struct TitlePicture {
  std::vector<std::uint8_t> pixels;  // 640 x 480 indices, top row first
  bool kept_indices = false;         // already indexed in the viewer's palette
  bool dithered = false;             // mapped with error diffusion
  // Between each pixel as given and as mapped, in 8-bit RGB units, over the
  // mapped (not transparent) pixels.
  double worst_distance = 0, mean_distance = 0;
  int worst_x = 0, worst_y = 0;
};

struct TitleOptions {
  // True-colour pictures are mapped with Floyd-Steinberg error diffusion, so
  // that gradients keep their shades; off, each pixel takes its nearest
  // colour (pixel art). Indexed pictures always take the nearest.
  bool dither = true;
};

// PNG or BMP, 640 x 480. Transparent pixels (alpha below 128) become 0, the
// others the nearest of the entries that never move (193..255), unless the
// picture is indexed in the viewer's palette: then its indices are kept.
// Throws std::runtime_error naming `file` when it cannot be read.
TitlePicture convert_title(std::span<const std::uint8_t> data, const std::string& file,
                           const TitleOptions& options = {});

// The nearest never-moving palette entry to an 8-bit colour, and its distance.
int nearest_fixed_entry(std::uint8_t r, std::uint8_t g, std::uint8_t b, double* distance);

// An 8-bit indexed PNG of 640 x 480 in the viewer's palette.
std::vector<std::uint8_t> title_png(std::span<const std::uint8_t> pixels);

}  // namespace authoring
