// A virtual X server of the test's own (Xvfb), on a display number it picks
// itself, so that tests running at once never meet.
#pragma once

#include <sys/types.h>

#include <string>

namespace support {

class XServer {
 public:
  // `screen` as Xvfb takes it: width x height x depth.
  explicit XServer(const char* screen = "1024x768x24");
  ~XServer();
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;

  bool running() const { return !display_.empty(); }
  // ":N", for DISPLAY.
  const std::string& display() const { return display_; }
  // Why it is not running.
  const std::string& error() const { return error_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
  std::string error_;
};

// xdotool on the server's display, for what a reader does at a window.
bool have_xdotool();
// The first visible window whose name matches `name` (a regular expression), "" for none.
std::string find_window(const XServer& x, const std::string& name);
// Presses `keys` (xdotool's names, several separated by spaces) in the window.
void press(const XServer& x, const std::string& window, const std::string& keys);
// The window's name, as its title bar shows it.
std::string window_name(const XServer& x, const std::string& window);

}  // namespace support
