#include "platform/window/window_screenshot.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "i18n/translate.h"
#include "platform/png_writer.h"

namespace pc::window {
namespace {

constexpr std::string_view kPrefix = "quirvan-";
constexpr std::string_view kSuffix = ".png";

// The number in quirvan-NNNN.png, or 0 for any other name.
unsigned long shot_number(const std::string& name) {
  if (name.size() <= kPrefix.size() + kSuffix.size() || !name.starts_with(kPrefix) ||
      !name.ends_with(kSuffix)) {
    return 0;
  }
  const std::string digits =
      name.substr(kPrefix.size(), name.size() - kPrefix.size() - kSuffix.size());
  if (digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos) return 0;
  return std::stoul(digits);
}

std::filesystem::path shot_path(const std::filesystem::path& directory, unsigned long number) {
  char name[32];
  std::snprintf(name, sizeof name, "quirvan-%04lu.png", number);
  return directory / name;
}

}  // namespace

std::filesystem::path next_screenshot_path(const std::filesystem::path& directory) {
  unsigned long highest = 0;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(directory, error)) {
    highest = std::max(highest, shot_number(entry.path().filename().string()));
  }
  unsigned long number = highest + 1;
  // Never write over a file, whatever the listing missed.
  while (std::filesystem::exists(shot_path(directory, number), error)) ++number;
  return shot_path(directory, number);
}

std::filesystem::path pictures_folder(const std::string& home, const std::string& config_home) {
  namespace fs = std::filesystem;
  const fs::path config = !config_home.empty() && config_home[0] == '/'
                              ? fs::path(config_home)
                              : fs::path(home) / ".config";
  // user-dirs.dirs holds lines like XDG_PICTURES_DIR="$HOME/Bilder".
  std::ifstream dirs(config / "user-dirs.dirs");
  for (std::string line; std::getline(dirs, line);) {
    const std::string key = "XDG_PICTURES_DIR=\"";
    if (!line.starts_with(key) || !line.ends_with("\"")) continue;
    std::string value = line.substr(key.size(), line.size() - key.size() - 1);
    if (value.starts_with("$HOME")) value = home + value.substr(5);
    // The home itself is how user-dirs says there is no such folder.
    while (value.size() > 1 && value.back() == '/') value.pop_back();
    std::string bare_home = home;
    while (bare_home.size() > 1 && bare_home.back() == '/') bare_home.pop_back();
    if (!value.empty() && value[0] == '/' && value != bare_home) return value;
  }
  return fs::path(home) / "Pictures";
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
    if (folders.empty() || pictures != folders.front()) folders.push_back(pictures);
  }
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
    if (first_failure.empty()) first_failure = why;
  }
  return i18n::format(_("no screenshot: %s"), first_failure.c_str());
}

}  // namespace pc::window
