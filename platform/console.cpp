// Standard output and the terminal keyboard of the text screen.
#include "platform/console.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "platform/backend.h"
#include "platform/console_charset.h"
#include "platform/dos.h"
#include "platform/machine.h"
#include "platform/process.h"
#include "platform/terminal/terminal_keys.h"
#include "platform/text_screen.h"

namespace pc {

namespace {

constexpr int kCtrlCStatus = 130;  // as a shell reports a program ended by Ctrl-C
// How long the rest of an escape sequence may take to come.
constexpr int kEscapeWaitMs = 50;

bool keyboard_enabled = false;
bool in_window = false;
terminal::KeyDecoder decoder;
// Whether the last byte written to a terminal ended a line.
bool at_line_start = true;

// The terminal as found, kept while we have changed it.
struct termios saved_terminal;
volatile bool terminal_changed = false;

// The decoder, told once what the terminal's charset is.
terminal::KeyDecoder& keys_in() {
  static const bool told = [] {
    if (const auto upper = single_byte_upper_half(locale_codeset()))
      decoder.set_single_byte_charset(*upper);
    return true;
  }();
  (void)told;
  return decoder;
}

void enter_raw_mode() {
  if (terminal_changed || !isatty(STDIN_FILENO)) return;
  if (tcgetattr(STDIN_FILENO, &saved_terminal) != 0) return;
  struct termios raw = saved_terminal;
  // Port: Ctrl-C comes as a byte, so that at the disclaimer it ends the program.
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  if (tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0) terminal_changed = true;
}

// Port: the PC's keyboard never ran dry; standard input can, and then the run
// ends with a clear error instead of waiting for ever.
[[noreturn]] void end_of_input() {
  restore_terminal();
  std::fputs("quirvan: end of input while waiting for a key\n", stderr);
  dos_exit(1);
}

// -1 at the end of input.
int read_one_byte() {
  for (;;) {
    if (!wait_readable_or_signal(STDIN_FILENO)) continue;
    unsigned char byte;
    const ssize_t got = read(STDIN_FILENO, &byte, 1);
    if (got == 1) return byte;
    if (got == 0) return -1;
    if (errno != EINTR) return -1;
    check_signals();
  }
}

bool readable_within(int ms) {
  pollfd fd{STDIN_FILENO, POLLIN, 0};
  return poll(&fd, 1, ms) > 0;
}

// Feeds one byte read and whatever of its sequence follows in time.
void decode_from(int byte) {
  for (;;) {
    if (byte < 0) end_of_input();
    keys_in().feed(static_cast<std::uint8_t>(byte));
    if (decoder.break_seen()) {
      restore_terminal();
      dos_exit(kCtrlCStatus);
    }
    if (!decoder.incomplete()) return;
    if (!readable_within(kEscapeWaitMs)) {
      decoder.timeout();
      return;
    }
    byte = read_one_byte();
  }
}

void write_to_terminal(std::string_view cp437) {
  if (cp437.empty()) return;
  const std::string out = cp437_in_codeset(cp437, locale_codeset());
  std::fwrite(out.data(), 1, out.size(), stdout);
  // Port: each write shows at once, as on the PC's screen, not when stdio's buffer fills.
  std::fflush(stdout);
  at_line_start = cp437.back() == '\n';
}

bool restore_console() {
  restore_terminal();
  end_console_line();
  return true;
}

}  // namespace

void reset_console() {
  keyboard_enabled = false;
  in_window = false;
  decoder.keys().clear();
  at_line_start = true;
  console_screen().clear();
  restore_terminal();
  at_exit(restore_console);
}

void set_console_keyboard(bool enabled) {
  keyboard_enabled = enabled;
}

bool console_keyboard_active() {
  return keyboard_enabled && !in_window && display_mode() == DisplayMode::text;
}

void set_console_in_window(bool window) {
  in_window = window;
}

bool console_in_window() {
  return in_window;
}

TextScreen& console_screen() {
  static TextScreen screen;
  return screen;
}

bool console_key_waiting() {
  if (!decoder.keys().empty()) return true;
  flush_console();
  enter_raw_mode();
  while (decoder.keys().empty() && readable_within(0)) decode_from(read_one_byte());
  restore_terminal();
  return !decoder.keys().empty();
}

std::uint8_t console_read_byte() {
  flush_console();
  enter_raw_mode();
  while (decoder.keys().empty()) decode_from(read_one_byte());
  restore_terminal();
  const std::uint8_t byte = decoder.keys().front();
  decoder.keys().pop_front();
  return byte;
}

void restore_terminal() {
  if (!terminal_changed) return;
  tcsetattr(STDIN_FILENO, TCSANOW, &saved_terminal);  // async-signal-safe
  terminal_changed = false;
}

void flush_console() {
  std::fflush(stdout);
}

void end_console_line() {
  // Port: the prompt after us starts on its own line; only a terminal shows it.
  if (!at_line_start && isatty(STDOUT_FILENO)) write_to_terminal("\n");
  flush_console();
}

}  // namespace pc

void dos_puts(const char* text) {
  pc::interrupt_point();
  if (!text) return;
  // The PC's text screen holds what DOS wrote, on show or not: the videos show it.
  pc::write_console_output(pc::console_screen(), text);
  if (pc::in_window) {
    if (pc::backend().show_text_screen(pc::console_screen())) {
      // A log or pipe still gets the texts; a terminal has them in the window.
      if (!isatty(STDOUT_FILENO)) pc::write_to_terminal(text);
      return;
    }
    // No window after all: the console, keys included, stays on the terminal.
    pc::in_window = false;
  }
  pc::write_to_terminal(text);
}
