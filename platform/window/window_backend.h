// The default backend: an SDL2 window on the desktop and the wall clock.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/backend.h"
#include "platform/window/window_picture.h"
#include "platform/window/window_present_path.h"
#include "platform/window/window_state.h"

namespace pc {

struct WindowOptions {
  int scale = 0;  // whole-number zoom of 640 x 480; 0 picks one from the desktop
  bool fullscreen = false;
  bool fit = false;                               // --scaling=fit; else whole multiples
  bool reduced_flashing = false;                  // what shows of the DAC follows it gently
  std::optional<window::SavedWindow> remembered;  // the last run's window, when no size was asked
  std::string state_path;                         // where the window is remembered; "" for nowhere
  // Chosen from what the machine has unless set (the benchmarks compare both).
  std::optional<window::PresentPath> path;
  // What Shift+F12 records: the kind of video by its ending, and its scale.
  std::string recording_extension = ".mp4";
  int video_scale = 1;
};

// Starts SDL's video before anything else runs: false, with one line saying
// why and suggesting --headless, when there is no display to show a window on.
bool window_display_available(Backend& backend);

// Each frame the window backend presents, as shown, from now on (an empty
// observer: none).
void observe_window_frames(Backend& backend, window::FrameObserver observer);

// Opens nothing yet: the window comes with the first open_display.
std::unique_ptr<Backend> make_window_backend(const WindowOptions& options);

}  // namespace pc
