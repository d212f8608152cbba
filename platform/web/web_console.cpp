// The DOS console in the page. There is no terminal: output goes to the text
// screen the canvas shows in text mode, and every key, the disclaimer's too,
// comes from the page into the keyboard buffer.
#include "platform/web/web_console.h"

#include <cstdio>

#include "platform/console.h"
#include "platform/dos.h"
#include "platform/machine.h"

namespace pc {

namespace web {

TextScreen& text_screen() {
  static TextScreen screen;
  return screen;
}

}  // namespace web

void set_console_keyboard(bool) {}
bool console_keyboard_active() {
  return false;
}
bool console_key_waiting() {
  return false;
}
std::uint8_t console_read_byte() {
  return 0;
}
void restore_terminal() {}
void flush_console() {
  std::fflush(stdout);
}
// The page's text screen is no terminal: no shell prompt follows it.
void end_console_line() {}
// Nothing of the host to put back: power-on only clears the screen.
void reset_console() {
  web::text_screen().clear();
}

}  // namespace pc

void dos_puts(const char* text) {
  pc::interrupt_point();
  if (!text) return;
  pc::web::text_screen().write(text);
  pc::video().touch();
}
