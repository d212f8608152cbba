// Where --trace writes.
#pragma once

#include <string>

namespace pc {

// False with a message when the file cannot be written.
bool open_trace(const std::string& path, std::string& error);
void close_trace();

}  // namespace pc
