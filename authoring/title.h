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
  double worst_distance = 0;         // in 8-bit RGB units, over the mapped pixels
  int worst_x = 0, worst_y = 0;
};

// PNG or BMP, 640 x 480. Transparent pixels (alpha below 128) become 0, the
// others the nearest of the entries that never move (193..255), unless the
// picture is indexed in the viewer's palette: then its indices are kept.
// Throws std::runtime_error naming `file` when it cannot be read.
TitlePicture convert_title(std::span<const std::uint8_t> data, const std::string& file);

// The nearest never-moving palette entry to an 8-bit colour, and its distance.
int nearest_fixed_entry(std::uint8_t r, std::uint8_t g, std::uint8_t b, double* distance);

// An 8-bit indexed PNG of 640 x 480 in the viewer's palette.
std::vector<std::uint8_t> title_png(std::span<const std::uint8_t> pixels);

}  // namespace authoring
