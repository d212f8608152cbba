// Where the window puts what the reader keeps: the folders xdg-user-dirs names
// in user-dirs.dirs, and files numbered quirvan-NNNN in them.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace pc::window {

// The folder user-dirs.dirs gives `key` (XDG_PICTURES_DIR, XDG_VIDEOS_DIR):
// none when the file does not say, or says the home itself, which is how
// xdg-user-dirs marks a folder the user does not want. `home` and
// `config_home` as the environment gives them.
std::optional<std::filesystem::path> user_folder(std::string_view key, const std::string& home,
                                                 const std::string& config_home);
// The same from $HOME and $XDG_CONFIG_HOME.
std::optional<std::filesystem::path> user_folder(std::string_view key);

// quirvan-NNNN.EXT (`extension` with its dot), one past the highest number
// already in `directory` with that extension, so that the files sort in the
// order they were made; never one that exists.
std::filesystem::path next_numbered_path(const std::filesystem::path& directory,
                                         std::string_view extension);

}  // namespace pc::window
