// The default backend: an SDL2 window on the desktop and the wall clock.
#pragma once

#include <memory>

#include "platform/backend.h"

namespace pc {

struct WindowOptions {
  int scale = 0;  // whole-number zoom of 640 x 480; 0 picks one from the desktop
  bool fullscreen = false;
};

// Opens nothing yet: the window comes with the first open_display.
std::unique_ptr<Backend> make_window_backend(const WindowOptions& options);

}  // namespace pc
