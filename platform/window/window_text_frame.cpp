/*
 * Draws the text screen into the window's frame, first as colour indices and then, where asked, as
 * ARGB pixels. draw_text_page clears the bars and has TextScreen render the cells that touch the
 * area; draw_text_frame runs it on a page of its own and looks the result up in text_argb. Pixels
 * outside the area are left as they were.
 */
#include "platform/window/window_text_frame.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "platform/machine.h"

namespace pc::window {
namespace {

// Half of what the picture leaves free: (480 - 400) / 2 = 40 rows above it and as many below.
constexpr int kTop = (kScreenHeight - kTextPictureHeight) / 2;

std::uint8_t* at(std::uint8_t* page, int x, int y) {
  return page + static_cast<std::ptrdiff_t>(y) * kScreenWidth + x;
}

}  // namespace

Rect text_cell_area(int column, int row) {
  return {column * kGlyphWidth, kTop + row * kGlyphHeight, kGlyphWidth, kGlyphHeight};
}

void draw_text_page(const TextScreen& screen, bool cursor_on, std::uint8_t* page,
                    const Rect& area) {
  const int bottom = area.y + area.h, right = area.x + area.w;
  // The bars above and below the screen's 25 rows.
  for (int y = area.y; y < bottom; ++y) {
    if (y < kTop || y >= kTop + kTextPictureHeight)
      std::fill(at(page, area.x, y), at(page, right, y), 0);
  }
  if (bottom <= kTop || area.y >= kTop + kTextPictureHeight) return;
  // An area that starts in the upper bar gives a negative offset, hence the limit to row 0.
  const int first_row = std::max(0, (area.y - kTop) / kGlyphHeight);
  // `bottom` is one past the area, so an area that ends exactly on a cell's edge does not draw the
  // next row.
  const int last_row = std::min(kTextRows - 1, (bottom - 1 - kTop) / kGlyphHeight);
  for (int row = first_row; row <= last_row; ++row) {
    for (int column = area.x / kGlyphWidth; column <= (right - 1) / kGlyphWidth; ++column) {
      const Rect c = text_cell_area(column, row);
      // Only a cell wholly inside may be rendered in place, since render_cell would write over
      // pixels beyond the area.
      if (c.x >= area.x && c.x + c.w <= right && c.y >= area.y && c.y + c.h <= bottom) {
        screen.render_cell(column, row, cursor_on, at(page, c.x, c.y), kScreenWidth);
        continue;
      }
      // A cell the area cuts: drawn aside, its part inside copied.
      std::uint8_t cell[kGlyphWidth * kGlyphHeight];
      screen.render_cell(column, row, cursor_on, cell, kGlyphWidth);
      for (int y = std::max(c.y, area.y); y < std::min(c.y + c.h, bottom); ++y) {
        for (int x = std::max(c.x, area.x); x < std::min(c.x + c.w, right); ++x)
          *at(page, x, y) = cell[(y - c.y) * kGlyphWidth + x - c.x];
      }
    }
  }
}

const std::array<std::uint32_t, 256>& text_argb() {
  static const std::array<std::uint32_t, 256> colours = [] {
    std::array<std::uint32_t, 256> out{};
    out.fill(0xFF000000u);
    for (std::size_t i = 0; i < 16; ++i) {
      const TextColour& c = text_palette()[i];
      out[i] = 0xFF000000u | std::uint32_t{c.r} << 16 | std::uint32_t{c.g} << 8 | c.b;
    }
    return out;
  }();
  return colours;
}

void draw_text_frame(const TextScreen& screen, bool cursor_on, std::uint32_t* argb, int pitch,
                     const Rect& area) {
  // Kept between calls to save the allocation. Old pixels in it do no harm: the part read below is
  // the part just drawn.
  static std::vector<std::uint8_t> page(kPageBytes);
  draw_text_page(screen, cursor_on, page.data(), area);
  const auto& colours = text_argb();
  for (int y = 0; y < area.h; ++y) {
    std::uint32_t* row = argb + static_cast<std::ptrdiff_t>(y) * pitch;
    const std::uint8_t* source = at(page.data(), area.x, area.y + y);
    for (int x = 0; x < area.w; ++x) row[x] = colours[source[x]];
  }
}

}  // namespace pc::window
