// What the graphics library's operations share: the mode that is on, the
// drawing and text state, the last result, and the clipped pixel writers.
#pragma once

#include <cstdint>

namespace gfx {

struct TextState {
  int font = 0;
  int direction = 0;
  int size = 1;
  int horizontal = 0;  // 0 left, 1 centred, 2 right
  int vertical = 2;    // 0 bottom, 1 centre, 2 top
  int mult_x = 1, div_x = 1, mult_y = 1, div_y = 1;
};

struct State {
  bool active = false;
  int max_colour = 255;  // 255 or 15: colours are masked with it
  int colour = 255;
  int fill_pattern = 1;
  int fill_colour = 255;
  TextState text;
  bool complex_registered = false;
  int result = 0;
};

State& state();

// As before the first call: no mode, no driver installed, no font registered.
void reset_library();

// The defaults a new mode starts with: white drawing and fill, 8x8 font at
// size 1, left/top, user size 1.
void restore_defaults();

// Pixel value for a colour in the current mode.
inline std::uint8_t pixel_value(int colour) {
  return static_cast<std::uint8_t>(colour & state().max_colour);
}

// Writers on page 0 that drop whatever falls outside the screen. They do not
// mark video memory changed: each operation touches it once when done.
void plot(long long x, long long y, std::uint8_t value);
void fill_rect(long long left, long long top, long long right, long long bottom,
               std::uint8_t value);  // corners in any order, both included
void draw_line(long long x0, long long y0, long long x1, long long y1, std::uint8_t value);

}  // namespace gfx
