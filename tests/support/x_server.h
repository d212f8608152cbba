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

}  // namespace support
