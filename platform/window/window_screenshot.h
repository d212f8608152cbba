// F12: the visual page through the DAC as a numbered PNG, in the current
// directory when it can be written, else in the user's pictures folder.
// Port: a program started from a menu has a folder it cannot write as its own.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace pc {
class TextScreen;
}

namespace pc::window {

// quirvan-NNNN.png, one past the highest number already in `directory`, so
// the shots sort in the order they were taken.
std::filesystem::path next_screenshot_path(const std::filesystem::path& directory);

// The user's pictures folder (XDG_PICTURES_DIR from user-dirs.dirs, else
// ~/Pictures); `home` and `config_home` as the environment gives them.
std::filesystem::path pictures_folder(const std::string& home, const std::string& config_home);
// Where shots go, in order: the current directory when it can be written,
// then the pictures folder.
std::vector<std::filesystem::path> screenshot_folders();

// Writes the shot in the first folder where it can be written and says on
// standard error where it went (or why not); returns the same words, short,
// for the window's title.
// `text`: the text screen is what shows, and is what the shot holds.
std::string take_screenshot(const TextScreen* text = nullptr);

}  // namespace pc::window
