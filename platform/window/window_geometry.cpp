/*
 * Places the 640 x 480 picture in a desktop or drawable by integer arithmetic alone. Divisions
 * round down, so results stay inside the space given, and lower bounds of 1 keep scales and sides
 * from vanishing.
 */
#include "platform/window/window_geometry.h"

#include <algorithm>

#include "platform/machine.h"

namespace pc::window {

// On 1920 x 1080 the width allows 2 and the height 91800 / 48000 = 1, so the answer is 1.
int default_scale(int usable_width, int usable_height) {
  const long w = std::max(usable_width, 0), h = std::max(usable_height, 0);
  const long by_width = w * 85 / (100L * kScreenWidth);
  const long by_height = h * 85 / (100L * kScreenHeight);
  return static_cast<int>(std::max(1L, std::min(by_width, by_height)));
}

// 1920 x 1080 gives scale 2: 1280 x 960 at (320, 60). An empty drawable gives an empty Rect.
Rect letterbox(int drawable_width, int drawable_height) {
  if (drawable_width <= 0 || drawable_height <= 0) return {};
  const int scale = std::min(drawable_width / kScreenWidth, drawable_height / kScreenHeight);
  int w, h;
  if (scale >= 1) {
    w = kScreenWidth * scale;
    h = kScreenHeight * scale;
  } else if (static_cast<long>(drawable_width) * kScreenHeight <=
             static_cast<long>(drawable_height) * kScreenWidth) {
    w = drawable_width;
    h = std::max(1, drawable_width * kScreenHeight / kScreenWidth);
  } else {
    h = drawable_height;
    w = std::max(1, drawable_height * kScreenWidth / kScreenHeight);
  }
  return {(drawable_width - w) / 2, (drawable_height - h) / 2, w, h};
}

// 1920 x 1080 gives 1440 x 1080 at (240, 0).
Rect fit(int drawable_width, int drawable_height) {
  if (drawable_width <= 0 || drawable_height <= 0) return {};
  const long by_height = static_cast<long>(drawable_height) * kScreenWidth / kScreenHeight;
  const int w = static_cast<int>(std::min<long>(drawable_width, by_height));
  const int h = std::max(1, static_cast<int>(static_cast<long>(w) * kScreenHeight / kScreenWidth));
  return {(drawable_width - w) / 2, (drawable_height - h) / 2, std::max(w, 1), h};
}

int fit_prescale(const Rect& fitted) {
  constexpr int kMostPrescale = 6;
  // Rounds up: width 1440 gives 2079 / 640 = 3.
  const int k = (fitted.w + kScreenWidth - 1) / kScreenWidth;
  return std::clamp(k, 1, kMostPrescale);
}

int largest_scale(int usable_width, int usable_height) {
  return std::max(1, std::min(usable_width / kScreenWidth, usable_height / kScreenHeight));
}

}  // namespace pc::window
