// Where the 640 x 480 picture goes: the window's first size and the
// letterboxed rectangle inside whatever the drawable has become.
#pragma once

#include "platform/machine.h"

namespace pc::window {

struct Rect {
  int x = 0, y = 0, w = 0, h = 0;
  bool operator==(const Rect&) const = default;
};

// The whole 640 x 480 picture.
inline constexpr Rect kWholeFrame{0, 0, kScreenWidth, kScreenHeight};

// The largest whole multiple of 640 x 480 that fits 85% of the desktop's usable
// bounds; at least 1.
int default_scale(int usable_width, int usable_height);

// The picture scaled by the largest whole number that fits, centred. A drawable
// smaller than 640 x 480 gets the picture shrunk to fit, keeping its shape.
Rect letterbox(int drawable_width, int drawable_height);

// --scaling=fit: the largest 4:3 rectangle inside the drawable, centred.
Rect fit(int drawable_width, int drawable_height);
// The whole-number zoom drawn sharp before a linear scale to `fitted`: the
// smallest that is not below it (at most 6), so the last step only shrinks.
int fit_prescale(const Rect& fitted);
// Where the picture goes under the scaling chosen: fit, or whole multiples.
inline Rect picture_box(int drawable_width, int drawable_height, bool fitted) {
  return fitted ? fit(drawable_width, drawable_height) : letterbox(drawable_width, drawable_height);
}

// The largest whole-number zoom of 640 x 480 that the desktop holds entirely.
int largest_scale(int usable_width, int usable_height);

}  // namespace pc::window
