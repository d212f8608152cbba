// Fit scaling on the CPU: the 640 x 480 picture at a whole zoom with square
// pixels, then one linear step to the size asked, drawn in one pass from the
// picture's colour indices. It samples where SDL's linear stretch of the
// zoomed picture samples, with its 7-bit weights, at a fraction of the cost:
// each source row is widened once, and each row of the window is a copy of a
// widened row or a blend of two.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/window/window_fit_rows.h"

namespace pc::window {

// Where one pixel of the scaled line takes its colour from: source pixel
// `source`, mixed with the next by `weight` of 128 (0: that pixel alone).
struct FitTap {
  std::uint16_t source = 0;
  std::uint8_t weight = 0;
  bool operator==(const FitTap&) const = default;
};

// The taps of a line of `source` pixels zoomed `zoom` times, then stretched
// linearly to `size` pixels.
std::vector<FitTap> fit_taps(int source, int zoom, int size);

class FitScaler {
 public:
  // `page`: 640 x 480 colour indices, shown through `colours` (32-bit pixels,
  // each of their four bytes mixed alike); `out`: `width` x `height` pixels,
  // `pitch` pixels a row.
  void draw(const std::uint8_t* page, const std::array<std::uint32_t, 256>& colours,
            std::uint32_t* out, int width, int height, int pitch);

 private:
  void prepare(int width, int height);
  // The source row `row` widened to the window's width, at `out`.
  void widen(const std::uint8_t* row, const std::array<std::uint32_t, 256>& colours,
             std::uint32_t* out);

  int width_ = 0, height_ = 0;
  std::vector<FitTap> rows_;
  // For each column, where it is in `mixed_`: a source pixel's colour, or one
  // of its blends with the next (a plane for each blend a source pixel has).
  std::vector<std::uint16_t> columns_;
  std::vector<FitBlock> blocks_;  // the same four at a time, when they lie close
  std::vector<std::vector<std::int16_t>> plane_weights_;  // per plane, each byte's weight
  std::vector<std::uint32_t> own_;                        // the row's colours, and its last again
  std::vector<std::uint32_t> first_plane_;
  std::vector<std::uint32_t> mixed_;       // colours and first blends, then the later planes
  std::vector<std::uint32_t> widened_[2];  // the last two source rows
};

}  // namespace pc::window
