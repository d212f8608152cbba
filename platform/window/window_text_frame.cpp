#include "platform/window/window_text_frame.h"

#include <algorithm>
#include <array>
#include <cstddef>

#include "platform/machine.h"

namespace pc::window {
namespace {

constexpr int kTop = (kScreenHeight - kTextPictureHeight) / 2;

}  // namespace

Rect text_cell_area(int column, int row) {
  return {column * kGlyphWidth, kTop + row * kGlyphHeight, kGlyphWidth, kGlyphHeight};
}

void draw_text_frame(const TextScreen& screen, bool cursor_on, std::uint32_t* argb, int pitch,
                     const Rect& area) {
  std::uint32_t colours[16];
  for (std::size_t i = 0; i < 16; ++i) {
    const TextColour& c = text_palette()[i];
    colours[i] = 0xFF000000u | std::uint32_t{c.r} << 16 | std::uint32_t{c.g} << 8 | c.b;
  }
  const auto at = [&](int x, int y) {
    return argb + static_cast<std::ptrdiff_t>(y - area.y) * pitch + (x - area.x);
  };
  const int bottom = area.y + area.h, right = area.x + area.w;
  // The bars above and below the screen's 25 rows.
  for (int y = area.y; y < bottom; ++y) {
    if (y < kTop || y >= kTop + kTextPictureHeight)
      std::fill(at(area.x, y), at(right, y), colours[0]);
  }
  const int first_row = std::max(0, (area.y - kTop) / kGlyphHeight);
  const int last_row = std::min(kTextRows - 1, (bottom - 1 - kTop) / kGlyphHeight);
  std::array<std::uint8_t, kGlyphWidth * kGlyphHeight> cell{};
  for (int row = first_row; row <= last_row && bottom > kTop; ++row) {
    for (int column = area.x / kGlyphWidth; column <= (right - 1) / kGlyphWidth; ++column) {
      screen.render_cell(column, row, cursor_on, cell.data(), kGlyphWidth);
      const Rect c = text_cell_area(column, row);
      for (int y = std::max(c.y, area.y); y < std::min(c.y + c.h, bottom); ++y) {
        for (int x = std::max(c.x, area.x); x < std::min(c.x + c.w, right); ++x) {
          *at(x, y) =
              colours[cell[static_cast<std::size_t>((y - c.y) * kGlyphWidth + x - c.x)] & 0x0F];
        }
      }
    }
  }
}

}  // namespace pc::window
