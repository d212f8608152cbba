// A machine for the graphics tests: the still backend, and the drivers
// installed as the viewer installs them.
#pragma once

#include <cstdint>

#include "platform/SVGA16.h"
#include "platform/SVGA256.h"
#include "platform/fonts.h"
#include "platform/graphics.h"
#include "platform/machine.h"
#include "platform/power.h"
#include "tests/support/still_backend.h"

namespace graphics_test {

inline int answer_mode = 2;  // what the detection routine answers
inline int detect() {
  return answer_mode;
}

// Opens 640 x 480 in 256 colours (or 16) with the Complex font registered.
inline bool open_graphics(support::StillBackend& backend, bool sixteen = false) {
  pc::set_backend(&backend);
  pc::power_on();
  installuserdriver("svga256", detect);
  installuserdriver("svga16", detect);
  registerfarbgidriver(SVGA256_driver_far);
  registerfarbgidriver(SVGA16_driver_far);
  registerfarbgifont(complex_font_far);
  answer_mode = sixteen ? 3 : 2;
  int gd = DETECT, gm = 0;
  initgraph(&gd, &gm, "");
  return graphresult() == grOk;
}

inline std::uint8_t* page() {
  return pc::video().draw_page();
}
inline std::uint8_t pixel(int x, int y) {
  return page()[y * pc::kScreenWidth + x];
}

}  // namespace graphics_test
