// Screenshots: the visual page as an 8-bit indexed PNG whose palette is the DAC.
#pragma once

#include <string>

namespace pc {

class TextScreen;

// False with a message when the file cannot be written.
bool write_screenshot(const std::string& path, std::string& error);
// The text screen as it shows: 640 x 400, its 16 colours as the palette.
bool write_text_screenshot(const std::string& path, const TextScreen& screen, std::string& error);

}  // namespace pc
