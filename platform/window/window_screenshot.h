// F12: the visual page through the DAC as a numbered PNG in the current directory.
#pragma once

#include <filesystem>
#include <string>

namespace pc::window {

// quirvan-NNNN.png, one past the highest number already in `directory`, so
// the shots sort in the order they were taken.
std::filesystem::path next_screenshot_path(const std::filesystem::path& directory);

// Writes the shot and says on standard error where it went (or why not).
void take_screenshot();

}  // namespace pc::window
