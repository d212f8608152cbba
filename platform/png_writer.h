// Screenshots: the visual page as an 8-bit indexed PNG whose palette is the DAC.
#pragma once

#include <string>

namespace pc {

// False with a message when the file cannot be written.
bool write_screenshot(const std::string& path, std::string& error);

}  // namespace pc
