#include "platform/window/window_screenshot.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <system_error>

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

void take_screenshot() {
  std::error_code error;
  std::filesystem::path here = std::filesystem::current_path(error);
  if (error) here = ".";
  const std::filesystem::path path = next_screenshot_path(here);
  std::string why;
  if (write_screenshot(path.string(), why)) {
    std::fprintf(stderr, "quirvan: screenshot written to %s\n", path.string().c_str());
  } else {
    std::fprintf(stderr, "quirvan: cannot write screenshot %s: %s\n", path.string().c_str(),
                 why.c_str());
  }
}

}  // namespace pc::window
