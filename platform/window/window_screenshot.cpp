#include "platform/window/window_screenshot.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <system_error>

#include "platform/png_writer.h"
#include "platform/window/user_folders.h"

namespace pc::window {

std::filesystem::path next_screenshot_path(const std::filesystem::path& directory) {
  return next_numbered_path(directory, ".png");
}

std::filesystem::path pictures_folder(const std::string& home, const std::string& config_home) {
  return user_folder("XDG_PICTURES_DIR", home, config_home)
      .value_or(std::filesystem::path(home) / "Pictures");
}

std::filesystem::path screenshot_folder() {
  namespace fs = std::filesystem;
  std::error_code error;
  const fs::path here = fs::current_path(error);
  if (!error && access(here.c_str(), W_OK) == 0) return here;
  const char* home = std::getenv("HOME");
  const char* config = std::getenv("XDG_CONFIG_HOME");
  if (home == nullptr || *home == '\0') return here;
  const fs::path pictures = pictures_folder(home, config != nullptr ? config : "");
  fs::create_directories(pictures, error);
  return pictures;
}

std::string take_screenshot(const TextScreen* text) {
  const std::filesystem::path path = next_screenshot_path(screenshot_folder());
  std::string why;
  const bool written = text != nullptr ? write_text_screenshot(path.string(), *text, why)
                                       : write_screenshot(path.string(), why);
  if (written) {
    std::fprintf(stderr, "quirvan: screenshot written to %s\n", path.string().c_str());
    return "screenshot " + path.string();
  }
  std::fprintf(stderr, "quirvan: cannot write screenshot %s: %s\n", path.string().c_str(),
               why.c_str());
  return "no screenshot: " + why;
}

}  // namespace pc::window
