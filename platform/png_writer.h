// Screenshots: what the screen shows as an 8-bit indexed PNG, its colours the palette.
#pragma once

#include <string>

namespace pc {

class TextScreen;
struct ScreenPicture;

// False with a message when the file cannot be written.
bool write_png(const std::string& path, const ScreenPicture& picture, std::string& error);
// The visual page, the DAC as its palette.
bool write_screenshot(const std::string& path, std::string& error);
// The text screen as it shows: 640 x 400, its 16 colours as the palette.
bool write_text_screenshot(const std::string& path, const TextScreen& screen, std::string& error);

}  // namespace pc
