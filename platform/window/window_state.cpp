/*
 * Saves the window's size and full screen as a small TOML file and reads them back.
 * window_state_path returns an empty string when the environment names no place, and load and save
 * both answer that with failure, so a caller may pass it on unchecked. What load returns has
 * passed the size limits; save writes what it is given.
 */
#include "platform/window/window_state.h"

#include <fcntl.h>
#include <toml++/toml.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace pc::window {

namespace {

// Checked while the value is still 64 bits wide, so the cast to int cannot cut it.
constexpr int kLargestSide = 16384;

}  // namespace

std::string window_state_path() {
  namespace fs = std::filesystem;
  fs::path base;
  // A relative XDG_STATE_HOME is passed over and HOME decides.
  if (const char* xdg = std::getenv("XDG_STATE_HOME"); xdg != nullptr && *xdg == '/') {
    base = xdg;
  } else if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
    base = fs::path(home) / ".local" / "state";
  } else {
    return {};
  }
  return (base / "quirvan" / "window.toml").string();
}

std::optional<SavedWindow> load_window_state(const std::string& path) {
  std::error_code error;
  if (path.empty() || !std::filesystem::is_regular_file(path, error)) return std::nullopt;
  toml::table table;
  try {
    table = toml::parse_file(path);
  } catch (const toml::parse_error&) {
    return std::nullopt;
  }
  SavedWindow state;
  const auto width = table["width"].value<std::int64_t>();
  const auto height = table["height"].value<std::int64_t>();
  if (!width || !height || *width < 1 || *height < 1 || *width > kLargestSide ||
      *height > kLargestSide) {
    return std::nullopt;
  }
  state.width = static_cast<int>(*width);
  state.height = static_cast<int>(*height);
  // Unlike the sizes, a missing or mistyped entry here does not reject the file.
  state.fullscreen = table["fullscreen"].value_or(false);
  return state;
}

bool save_window_state(const std::string& path, const SavedWindow& state) {
  namespace fs = std::filesystem;
  if (path.empty()) return false;
  std::error_code error;
  fs::create_directories(fs::path(path).parent_path(), error);
  const std::string text =
      "# The window as it was last left; quirvan rewrites this file.\n"
      "width = " +
      std::to_string(state.width) + "\n" + "height = " + std::to_string(state.height) + "\n" +
      "fullscreen = " + (state.fullscreen ? "true" : "false") + "\n";
  // The process id keeps two running copies from writing into the same temporary file.
  const std::string temporary = path + ".tmp" + std::to_string(getpid());
  const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  // The data is flushed before the rename, so the final name does not point at contents still
  // unwritten. A short write counts as failure.
  const bool written =
      write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) && fsync(fd) == 0;
  const bool closed = close(fd) == 0;
  if (!written || !closed || std::rename(temporary.c_str(), path.c_str()) != 0) {
    unlink(temporary.c_str());
    return false;
  }
  return true;
}

}  // namespace pc::window
