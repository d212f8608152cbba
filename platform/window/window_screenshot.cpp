/*
 * Finds a place and a numbered name for a screenshot, writes it, and returns a short message for
 * the title. take_screenshot goes through the list from screenshot_folders in order, asks for a
 * fresh number in the folder at hand, and stops at the first write that succeeds. Nothing is kept
 * between calls, so the folders and the environment are looked up again for the next shot.
 */
#include "platform/window/window_screenshot.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <system_error>
#include <vector>

#include "i18n/translate.h"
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

std::vector<std::filesystem::path> screenshot_folders() {
  namespace fs = std::filesystem;
  std::vector<fs::path> folders;
  std::error_code error;
  const fs::path here = fs::current_path(error);
  if (!error && access(here.c_str(), W_OK) == 0) folders.push_back(here);
  const char* home = std::getenv("HOME");
  const char* config = std::getenv("XDG_CONFIG_HOME");
  if (home != nullptr && *home != '\0') {
    const fs::path pictures = pictures_folder(home, config != nullptr ? config : "");
    fs::create_directories(pictures, error);
    // The paths are compared as spelled. Started inside the pictures folder, the program would
    // otherwise try the same folder twice.
    if (folders.empty() || pictures != folders.front()) folders.push_back(pictures);
  }
  // Keeps the list from being empty, so take_screenshot makes at least one attempt and has a
  // reason to report.
  if (folders.empty()) folders.push_back(here);
  return folders;
}

std::string take_screenshot(const TextScreen* text) {
  // Port: a folder that looked writable may fail all the same (a full disk):
  // the pictures folder is tried next, and the title says where the shot went.
  std::string first_failure;
  for (const std::filesystem::path& folder : screenshot_folders()) {
    const std::filesystem::path path = next_screenshot_path(folder);
    std::string why;
    const bool written = text != nullptr ? write_text_screenshot(path.string(), *text, why)
                                         : write_screenshot(path.string(), why);
    if (written) {
      std::fprintf(stderr, _("quirvan: screenshot written to %s\n"), path.c_str());
      return i18n::format(_("screenshot %s"), path.c_str());
    }
    std::fprintf(stderr, "quirvan: %s\n", why.c_str());
    // The title gets the reason from the first folder that gave one; the later ones go to stderr
    // alone.
    if (first_failure.empty()) first_failure = why;
  }
  return i18n::format(_("no screenshot: %s"), first_failure.c_str());
}

}  // namespace pc::window
