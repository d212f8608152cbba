// Warnings on what the viewer does with an issue that an author may not
// expect: shared by build, which makes issues, and check, which reads them.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace authoring {

// Menu line n stands at y = 15n + 10: the 32nd and later fall below the screen.
constexpr std::size_t kMenuLines = 31;

// For a section of `music_file` and `sequence` (9 for none), named `which`.
std::optional<std::string> silent_menu_warning(int music_file, int sequence,
                                               const std::string& which);

std::optional<std::string> hidden_sections_warning(std::size_t sections);

}  // namespace authoring
