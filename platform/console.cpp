// Standard output and the terminal keyboard of the text screen.
#include "platform/console.h"

#include <langinfo.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/cp437.h"
#include "platform/dos.h"
#include "platform/machine.h"
#include "platform/process.h"

namespace pc {

namespace {

bool keyboard_enabled = false;
int lookahead = -1;  // a byte console_key_waiting read ahead

// The terminal as found, kept while we have changed it.
struct termios saved_terminal;
volatile bool terminal_changed = false;

void enter_raw_mode() {
  if (terminal_changed || !isatty(STDIN_FILENO)) return;
  if (tcgetattr(STDIN_FILENO, &saved_terminal) != 0) return;
  struct termios raw = saved_terminal;
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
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

bool restore_console() {
  restore_terminal();
  flush_console();
  return true;
}

}  // namespace

void reset_console() {
  keyboard_enabled = false;
  lookahead = -1;
  restore_terminal();
  at_exit(restore_console);
}

void set_console_keyboard(bool enabled) {
  keyboard_enabled = enabled;
}

bool console_keyboard_active() {
  return keyboard_enabled && display_mode() == DisplayMode::text;
}

bool console_key_waiting() {
  if (lookahead >= 0) return true;
  flush_console();
  enter_raw_mode();
  struct pollfd fd {
    STDIN_FILENO, POLLIN, 0
  };
  const bool ready = poll(&fd, 1, 0) > 0;
  if (ready) {
    lookahead = read_one_byte();
    if (lookahead < 0) end_of_input();
  }
  restore_terminal();
  return ready;
}

std::uint8_t console_read_byte() {
  if (lookahead >= 0) {
    const int byte = lookahead;
    lookahead = -1;
    return static_cast<std::uint8_t>(byte);
  }
  flush_console();
  enter_raw_mode();
  const int byte = read_one_byte();
  restore_terminal();
  if (byte < 0) end_of_input();
  return static_cast<std::uint8_t>(byte);
}

void restore_terminal() {
  if (!terminal_changed) return;
  tcsetattr(STDIN_FILENO, TCSANOW, &saved_terminal);  // async-signal-safe
  terminal_changed = false;
}

void flush_console() {
  std::fflush(stdout);
}

std::string console_text(std::string_view cp437, bool utf8) {
  if (!utf8) return std::string(cp437);
  std::string out;
  out.reserve(cp437.size());
  for (const char c : cp437) append_utf8(out, cp437_to_unicode(static_cast<std::uint8_t>(c)));
  return out;
}

bool locale_is_utf8() {
  static const bool utf8 = [] {
    const char* previous = std::setlocale(LC_CTYPE, nullptr);
    const std::string keep = previous ? previous : "C";
    bool result = false;
    if (std::setlocale(LC_CTYPE, "")) result = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
    std::setlocale(LC_CTYPE, keep.c_str());
    return result;
  }();
  return utf8;
}

}  // namespace pc

void dos_puts(const char* text) {
  pc::interrupt_point();
  if (!text) return;
  const std::string out = pc::console_text(text, pc::locale_is_utf8());
  std::fwrite(out.data(), 1, out.size(), stdout);
}
