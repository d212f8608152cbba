// The DOS console: code page 437 out, the keyboard of the text screen in. It
// shows on the terminal, or on the PC's text screen inside the window.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace pc {

class TextScreen;

// The window backend reads keys from the terminal while no graphics display
// is open; the headless runner never does (its keys come from the script).
void set_console_keyboard(bool enabled);
bool console_keyboard_active();
// The console on the window's text screen instead of the terminal: its keys
// come from the window then.
void set_console_in_window(bool in_window);
bool console_in_window();
// The text screen the console writes to in the window.
TextScreen& console_screen();

// A key waiting on standard input, without blocking.
bool console_key_waiting();
// One BIOS byte from standard input: unbuffered and unechoed from a terminal,
// escape sequences and UTF-8 decoded. At the end of input: one line on
// stderr, exit status 1. Ctrl-C ends the program with 130.
std::uint8_t console_read_byte();
// Puts the terminal back as it was found. Safe to call from a signal handler.
void restore_terminal();
void flush_console();
// On the way out: a terminal's prompt starts on a line of its own.
void end_console_line();
// The port's last line (UTF-8), after the viewer's own texts: on standard
// error, and with the console in the window below the system's text on the
// text screen, which shows again in place of any graphics. Power-on makes it
// the exit's way of telling (set_last_words).
void say_last_words(std::string_view line);
// As at power-on: no keyboard from the terminal, no console in the window,
// nothing read ahead; puts the terminal's restoring on the exit list.
void reset_console();

}  // namespace pc
