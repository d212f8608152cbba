/*
 * Looks up a folder in user-dirs.dirs and picks the next numbered file name in a directory. The
 * one-argument lookup takes its input from the environment and hands over to the other, which
 * scans the file line by line. For the names, file_number reads back what numbered_path writes, so
 * both must keep to the same prefix and decimal digits. Nothing here creates the file or folder it
 * names.
 */
#include "platform/window/user_folders.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <system_error>

namespace pc::window {
namespace {

constexpr std::string_view kPrefix = "quirvan-";

// The number in quirvan-NNNN.EXT, or 0 for any other name.
unsigned long file_number(const std::string& name, std::string_view extension) {
  // At least one character must stand between prefix and extension: quirvan-.png gives 0, and the
  // length computed below cannot wrap.
  if (name.size() <= kPrefix.size() + extension.size() || !name.starts_with(kPrefix) ||
      !name.ends_with(extension)) {
    return 0;
  }
  const std::string digits =
      name.substr(kPrefix.size(), name.size() - kPrefix.size() - extension.size());
  // Nine digits fit an unsigned long, so stoul cannot throw and the caller's highest + 1 cannot
  // wrap.
  if (digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos) return 0;
  return std::stoul(digits);
}

std::filesystem::path numbered_path(const std::filesystem::path& directory, unsigned long number,
                                    std::string_view extension) {
  char name[32];
  // Four digits is a minimum width: 7 gives 0007, 12345 stays whole.
  std::snprintf(name, sizeof name, "quirvan-%04lu", number);
  return directory / (name + std::string(extension));
}

std::string without_trailing_slashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

}  // namespace

std::optional<std::filesystem::path> user_folder(std::string_view key, const std::string& home,
                                                 const std::string& config_home) {
  namespace fs = std::filesystem;
  // A relative config_home is passed over as if it were empty.
  const fs::path config = !config_home.empty() && config_home[0] == '/'
                              ? fs::path(config_home)
                              : fs::path(home) / ".config";
  // user-dirs.dirs holds lines like XDG_PICTURES_DIR="$HOME/Bilder".
  std::ifstream dirs(config / "user-dirs.dirs");
  const std::string start = std::string(key) + "=\"";
  for (std::string line; std::getline(dirs, line);) {
    if (!line.starts_with(start) || !line.ends_with("\"")) continue;
    std::string value = line.substr(start.size(), line.size() - start.size() - 1);
    if (value.starts_with("$HOME")) value = home + value.substr(5);
    value = without_trailing_slashes(value);
    // Both sides lose their trailing slashes, so $HOME/ still counts as the home. A refused value
    // does not end the search: a later line for the key may serve.
    if (!value.empty() && value[0] == '/' && value != without_trailing_slashes(home)) return value;
  }
  return std::nullopt;
}

std::optional<std::filesystem::path> user_folder(std::string_view key) {
  const char* home = std::getenv("HOME");
  const char* config = std::getenv("XDG_CONFIG_HOME");
  if (home == nullptr || *home == '\0') return std::nullopt;
  return user_folder(key, home, config != nullptr ? config : "");
}

std::filesystem::path next_numbered_path(const std::filesystem::path& directory,
                                         std::string_view extension) {
  unsigned long highest = 0;
  std::error_code error;
  // A directory that cannot be opened yields no entries, so numbering starts at 1. Gaps stay: 0001
  // and 0007 give 0008.
  for (const auto& entry : std::filesystem::directory_iterator(directory, error))
    highest = std::max(highest, file_number(entry.path().filename().string(), extension));
  unsigned long number = highest + 1;
  // Never write over a file, whatever the listing missed.
  while (std::filesystem::exists(numbered_path(directory, number, extension), error)) ++number;
  return numbered_path(directory, number, extension);
}

}  // namespace pc::window
