// The DOS console: code page 437 out, the keyboard of the text screen in.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace pc {

// The window backend reads keys from the terminal while no graphics display
// is open; the headless runner never does (its keys come from the script).
void set_console_keyboard(bool enabled);
bool console_keyboard_active();
// A key waiting on standard input, without blocking.
bool console_key_waiting();
// One byte from standard input: unbuffered and unechoed from a terminal, byte
// by byte from a pipe. At the end of input: one line on stderr, exit status 1.
std::uint8_t console_read_byte();
// Puts the terminal back as it was found. Safe to call from a signal handler.
void restore_terminal();
void flush_console();
// As at power-on: no keyboard from the terminal, nothing read ahead; puts the
// terminal's restoring on the exit list.
void reset_console();

// Code page 437 bytes as the console shows them: UTF-8 or raw.
std::string console_text(std::string_view cp437, bool utf8);
// Whether the user's locale wants UTF-8 (LC_CTYPE's code set).
bool locale_is_utf8();

}  // namespace pc
