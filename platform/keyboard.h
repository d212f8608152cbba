// The BIOS keyboard buffer: bytes, an extended key as 0 and then its scan code.
#pragma once

#include <cstdint>

#include "platform/scan_codes.h"  // the keys pushed as extended ones

namespace pc {

void push_key(std::uint8_t byte);
void push_extended_key(std::uint8_t scan_code);
bool keyboard_empty();
void clear_keyboard();

}  // namespace pc
