// The default backend: an SDL2 window on the desktop and the wall clock.
#pragma once

#include <memory>
#include <optional>

#include "platform/backend.h"
#include "platform/window/window_present_path.h"

namespace pc {

struct WindowOptions {
  int scale = 0;  // whole-number zoom of 640 x 480; 0 picks one from the desktop
  bool fullscreen = false;
  // Chosen from what the machine has unless set (the benchmarks compare both).
  std::optional<window::PresentPath> path;
};

// Opens nothing yet: the window comes with the first open_display.
std::unique_ptr<Backend> make_window_backend(const WindowOptions& options);

}  // namespace pc
