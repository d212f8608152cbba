#include "platform/window/window_fit.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "platform/machine.h"
#include "platform/window/window_fit_rows.h"
#include "platform/window/window_geometry.h"

namespace pc::window {
namespace {

// The linear step's weights have 7 bits, as SDL's.
constexpr unsigned kWeightOne = 128;
constexpr int kWeightShift = 7;

std::uint8_t* bytes(std::uint32_t* pixels) {
  return reinterpret_cast<std::uint8_t*>(pixels);
}
const std::uint8_t* bytes(const std::uint32_t* pixels) {
  return reinterpret_cast<const std::uint8_t*>(pixels);
}

// Each source pixel's colour and its first blend side by side; the blends
// past the first after them.
constexpr std::size_t kLaterPlanes = 2 * kScreenWidth;

}  // namespace

std::vector<FitTap> fit_taps(int source, int zoom, int size) {
  // SDL's fixed point, 16 bits of fraction: the first sample half a step in,
  // less half a pixel; a sample past the last pair takes the last pixel.
  const int zoomed = source * zoom;
  const std::int64_t step =
      (static_cast<std::uint32_t>(zoomed) << 16) / static_cast<std::uint32_t>(size);
  std::int64_t at = ((step + 1) >> 1) - 0x8000;
  std::vector<FitTap> taps(static_cast<std::size_t>(size));
  for (FitTap& tap : taps) {
    std::int64_t index = 0;
    unsigned fraction = 0;
    if (at >= 0) {
      index = at >> 16;
      fraction = static_cast<unsigned>(at >> (16 - kWeightShift)) & (kWeightOne - 1);
      if (index > zoomed - 2) {
        index = zoomed - 1;
        fraction = 0;
      }
    }
    at += step;
    // Zoomed pixels of one source pixel mix to its own colour.
    const auto first = static_cast<std::uint16_t>(index / zoom);
    const bool within = (index + 1) / zoom == first;
    tap = {first, static_cast<std::uint8_t>(within ? 0 : fraction)};
  }
  return taps;
}

void FitScaler::prepare(int width, int height) {
  width_ = width;
  height_ = height;
  const int zoom = fit_prescale(Rect{0, 0, width, height});
  rows_ = fit_taps(kScreenHeight, zoom, height);
  const std::vector<FitTap> columns = fit_taps(kScreenWidth, zoom, width);
  // Each blend a source pixel has with the next goes into a plane of its own;
  // a window up to six times as wide as the picture has one at most. The
  // first plane lies beside the colours, each blend after its pixel's colour.
  std::vector<std::size_t> blends(kScreenWidth, 0);
  plane_weights_.clear();
  columns_.resize(static_cast<std::size_t>(width));
  for (std::size_t x = 0; x < columns.size(); ++x) {
    const FitTap& tap = columns[x];
    if (tap.weight == 0) {
      columns_[x] = static_cast<std::uint16_t>(2 * tap.source);
      continue;
    }
    const std::size_t plane = blends[tap.source]++;
    if (plane == plane_weights_.size()) plane_weights_.emplace_back(kScreenWidth * 4, 0);
    std::fill_n(&plane_weights_[plane][tap.source * 4u], 4, tap.weight);
    columns_[x] = static_cast<std::uint16_t>(
        plane == 0 ? 2 * tap.source + 1 : kLaterPlanes + (plane - 1) * kScreenWidth + tap.source);
  }
  // Four columns at a time from eight entries, where they all lie so close.
  blocks_.clear();
  bool close = true;
  for (std::size_t x = 0; close && x + 4 <= columns_.size(); x += 4) {
    FitBlock block;
    block.base = columns_[x];
    for (std::size_t i = 0; i < 4; ++i) {
      const int offset = columns_[x + i] - block.base;
      close = close && offset >= 0 && offset <= 7;
      block.offsets[i] = static_cast<std::uint8_t>(offset);
    }
    blocks_.push_back(block);
  }
  if (!close) blocks_.clear();
  const std::size_t planes = std::max<std::size_t>(plane_weights_.size(), 1);
  own_.assign(kScreenWidth + 1, 0);
  first_plane_.assign(kScreenWidth, 0);
  // Eight entries past the last, for the blocks' loads.
  mixed_.assign(kLaterPlanes + (planes - 1) * kScreenWidth + 8, 0);
  for (auto& widened : widened_) widened.assign(static_cast<std::size_t>(width), 0);
}

void FitScaler::widen(const std::uint8_t* row, const std::array<std::uint32_t, 256>& colours,
                      std::uint32_t* out) {
  const FitRows& rows = fit_rows();
  std::uint32_t* own = own_.data();
  for (int s = 0; s < kScreenWidth; s += 4) {
    own[s] = colours[row[s]];
    own[s + 1] = colours[row[s + 1]];
    own[s + 2] = colours[row[s + 2]];
    own[s + 3] = colours[row[s + 3]];
  }
  own[kScreenWidth] = own[kScreenWidth - 1];
  std::uint32_t* mixed = mixed_.data();
  for (std::size_t plane = 0; plane < plane_weights_.size(); ++plane) {
    std::uint32_t* into =
        plane == 0 ? first_plane_.data() : mixed + kLaterPlanes + (plane - 1) * kScreenWidth;
    rows.blend_by_byte(bytes(own), bytes(own + 1), plane_weights_[plane].data(), bytes(into),
                       kScreenWidth * 4);
  }
  rows.interleave(own, first_plane_.data(), mixed, kScreenWidth);
  const std::size_t by_blocks = blocks_.size() * 4;
  rows.gather(mixed, blocks_.data(), blocks_.size(), out);
  const std::uint16_t* from = columns_.data();
  for (std::size_t x = by_blocks; x < columns_.size(); ++x) out[x] = mixed[from[x]];
}

void FitScaler::draw(const std::uint8_t* page, const std::array<std::uint32_t, 256>& colours,
                     std::uint32_t* out, int width, int height, int pitch) {
  if (width <= 0 || height <= 0) return;
  if (width != width_ || height != height_) prepare(width, height);
  const std::size_t row_bytes = static_cast<std::size_t>(width) * 4;
  const FitRows& rows = fit_rows();
  // Two widened rows at a time, kept in the cache; each window row is
  // written once, from them.
  int y = 0;
  for (int r = 0; r < kScreenHeight && y < height; ++r) {
    const std::uint32_t* previous = widened_[(r + 1) & 1].data();
    std::uint32_t* current = widened_[r & 1].data();
    widen(page + static_cast<std::ptrdiff_t>(r) * kScreenWidth, colours, current);
    for (; y < height; ++y) {
      const FitTap& tap = rows_[static_cast<std::size_t>(y)];
      auto* row = bytes(out + static_cast<std::ptrdiff_t>(y) * pitch);
      if (tap.source == r - 1 && tap.weight != 0) {
        rows.blend_to_window(bytes(previous), bytes(current), tap.weight, row, row_bytes);
      } else if (tap.source == r && tap.weight == 0) {
        rows.copy_to_window(row, bytes(current), row_bytes);
      } else {
        break;
      }
    }
  }
  rows.finish();
}

}  // namespace pc::window
