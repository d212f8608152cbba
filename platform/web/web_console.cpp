// The DOS console in the page. There is no terminal: output goes to the text
// screen the canvas shows in text mode, and every key, the disclaimer's too,
// comes from the page into the keyboard buffer.
#include <cstdio>

#include "platform/console.h"
#include "platform/dos.h"
#include "platform/machine.h"
#include "platform/text_screen.h"

namespace pc {

// The window's text screen: in the page it is the only console.
TextScreen& console_screen() {
  static TextScreen screen;
  return screen;
}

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
  console_screen().clear();
}

}  // namespace pc

void dos_puts(const char* text) {
  pc::interrupt_point();
  if (!text) return;
  pc::write_console_output(pc::console_screen(), text);
  pc::video().touch();
}
