// The window's size and full screen, remembered between runs in a state file
// ($XDG_STATE_HOME/quirvan/window.toml), never in the user's config file.
#pragma once

#include <optional>
#include <string>

namespace pc::window {

struct SavedWindow {
  int width = 0;
  int height = 0;
  bool fullscreen = false;
  bool operator==(const SavedWindow&) const = default;
};

std::string window_state_path();
// Nothing when there is no file or it does not make sense.
std::optional<SavedWindow> load_window_state(const std::string& path);
// Written whole to a temporary file beside it, then renamed over it: a crash
// leaves the old file or the new, never half of one. False when it cannot be written.
bool save_window_state(const std::string& path, const SavedWindow& state);

}  // namespace pc::window
