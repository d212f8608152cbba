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
#include "platform/cp437.h"
#include "platform/dos.h"
#include "platform/endings.h"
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
bool signal_keys_off = false;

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

// Port: from the first key read to the exit the terminal neither echoes nor
// waits for a line, so that keys typed ahead never show on the screen; its
// signal keys are off only while a key is read, so that Ctrl-C comes as a
// byte at the disclaimer and Ctrl-Z still suspends while the window shows.
void take_terminal(bool reading) {
  if (terminal_changed && signal_keys_off == reading) return;
  if (!terminal_changed &&
      (!isatty(STDIN_FILENO) || tcgetattr(STDIN_FILENO, &saved_terminal) != 0)) {
    return;
  }
  struct termios raw = saved_terminal;
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | (reading ? ISIG : 0));
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  if (tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0) {
    terminal_changed = true;
    signal_keys_off = reading;
  }
}

// Port: the PC's keyboard never ran dry; standard input can, and then the run
// ends with a clear error instead of waiting for ever.
[[noreturn]] void end_of_input() {
  restore_terminal();
  end_with(Ending::end_of_input);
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

// The text screen's 80 columns, broken between words where a word allows.
std::string wrapped(std::string_view text) {
  std::string out;
  std::size_t column = 0;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find(' ', at);
    if (end == std::string_view::npos) end = text.size();
    const std::size_t length = end - at;
    if (column > 0 && column + 1 + length > kTextColumns) {
      out += '\n';
      column = 0;
    } else if (column > 0) {
      out += ' ';
      ++column;
    }
    out += text.substr(at, length);
    column = (column + length) % kTextColumns;  // a longer word goes on as the screen wraps it
    at = end + 1;
  }
  return out;
}

// UTF-8 as code page 437: its nearest where the PC has no such character.
std::string cp437_of(std::string_view utf8) {
  std::string out;
  for (std::size_t at = 0; at < utf8.size();) {
    char32_t c = 0;
    const int byte = next_utf8(utf8, at, c) ? unicode_to_cp437(c) : -1;
    out.push_back(byte >= 0x20 ? static_cast<char>(byte) : '?');
  }
  return out;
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
  set_last_words(say_last_words);
}

void say_last_words(std::string_view line) {
  // On one terminal with the texts, the line starts a line of its own.
  if (isatty(STDERR_FILENO)) end_console_line();
  std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
  if (!in_window) return;
  // Port: the reader of a window has no standard error; the text screen
  // comes back with the viewer's last words and this line below them.
  return_to_text_mode();
  TextScreen& screen = console_screen();
  write_console_output(screen, screen.cursor_column() == 0 ? "\n" : "\n\n");
  write_console_output(screen, wrapped(cp437_of(line)));
  backend().show_text_screen(screen);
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
  take_terminal(true);
  while (decoder.keys().empty() && readable_within(0)) decode_from(read_one_byte());
  take_terminal(false);
  return !decoder.keys().empty();
}

std::uint8_t console_read_byte() {
  flush_console();
  take_terminal(true);
  while (decoder.keys().empty()) decode_from(read_one_byte());
  take_terminal(false);
  const std::uint8_t byte = decoder.keys().front();
  decoder.keys().pop_front();
  return byte;
}

void restore_terminal() {
  if (!terminal_changed) return;
  tcsetattr(STDIN_FILENO, TCSANOW, &saved_terminal);  // async-signal-safe
  terminal_changed = false;
  signal_keys_off = false;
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
