// Colours, fills, outlines and pixels on page 0, and the DAC behind them.
#include <algorithm>
#include <cstdlib>
#include <utility>

#include "platform/dac.h"
#include "platform/graphics.h"
#include "platform/graphics/library_state.h"
#include "platform/machine.h"

namespace gfx {

State& state() {
  static State s;
  return s;
}

void restore_defaults() {
  State& s = state();
  s.colour = s.max_colour;
  s.fill_pattern = SOLID_FILL;
  s.fill_colour = s.max_colour;
  s.text = TextState{};
}

void plot(long long x, long long y, std::uint8_t value) {
  if (x < 0 || y < 0 || x >= pc::kScreenWidth || y >= pc::kScreenHeight) return;
  pc::video().draw_page()[y * pc::kScreenWidth + x] = value;
}

void fill_rect(long long left, long long top, long long right, long long bottom,
               std::uint8_t value) {
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
  left = std::max(left, 0LL);
  top = std::max(top, 0LL);
  right = std::min<long long>(right, pc::kScreenWidth - 1);
  bottom = std::min<long long>(bottom, pc::kScreenHeight - 1);
  if (left > right || top > bottom) return;
  std::uint8_t* page = pc::video().draw_page();
  for (long long y = top; y <= bottom; ++y) {
    std::fill(page + y * pc::kScreenWidth + left, page + y * pc::kScreenWidth + right + 1, value);
  }
}

void draw_line(long long x0, long long y0, long long x1, long long y1, std::uint8_t value) {
  // Wholly to one side of the screen: nothing to step through.
  if ((x0 < 0 && x1 < 0) || (y0 < 0 && y1 < 0) ||
      (x0 >= pc::kScreenWidth && x1 >= pc::kScreenWidth) ||
      (y0 >= pc::kScreenHeight && y1 >= pc::kScreenHeight)) {
    return;
  }
  const long long dx = std::llabs(x1 - x0);
  const long long dy = -std::llabs(y1 - y0);
  // Text strokes are short; anything longer than this many steps is not ours.
  constexpr long long kLongest = 1 << 16;
  if (dx > kLongest || -dy > kLongest) return;
  const long long sx = x0 < x1 ? 1 : -1;
  const long long sy = y0 < y1 ? 1 : -1;
  long long err = dx + dy;
  for (;;) {
    plot(x0, y0, value);
    if (x0 == x1 && y0 == y1) break;
    const long long e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x0 += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y0 += sy;
    }
  }
}

}  // namespace gfx

void setcolor(int color) {
  pc::interrupt_point();
  gfx::state().colour = color;
}

// Every pattern fills solid: the viewer only asks for the solid one.
void setfillstyle(int pattern, int color) {
  pc::interrupt_point();
  gfx::state().fill_pattern = pattern;
  gfx::state().fill_colour = color;
}

// Corners may come in any order; they are swapped into place, and both are
// part of the bar.
void bar(int left, int top, int right, int bottom) {
  pc::interrupt_point();
  if (!gfx::state().active) return;
  gfx::fill_rect(left, top, right, bottom, gfx::pixel_value(gfx::state().fill_colour));
  pc::video().touch();
}

void rectangle(int left, int top, int right, int bottom) {
  pc::interrupt_point();
  if (!gfx::state().active) return;
  const std::uint8_t v = gfx::pixel_value(gfx::state().colour);
  const long long l = std::min(left, right), r = std::max(left, right);
  const long long t = std::min(top, bottom), b = std::max(top, bottom);
  gfx::fill_rect(l, t, r, t, v);
  gfx::fill_rect(l, b, r, b, v);
  gfx::fill_rect(l, t, l, b, v);
  gfx::fill_rect(r, t, r, b, v);
  pc::video().touch();
}

void putpixel(int x, int y, int color) {
  pc::interrupt_point();
  if (!gfx::state().active) return;
  gfx::plot(x, y, gfx::pixel_value(color));
  pc::video().touch();
}

// The DAC keeps six bits of each component, so -1 shows as 63.
void setrgbpalette(int color, int red, int green, int blue) {
  pc::interrupt_point();
  pc::dac().set(color & gfx::state().max_colour, red, green, blue);
}
