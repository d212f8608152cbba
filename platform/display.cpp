// The display mode the machine is in; the backend does the showing.
#include "platform/backend.h"
#include "platform/console.h"
#include "platform/machine.h"
#include "platform/process.h"
#include "platform/text_screen.h"

namespace pc {

namespace {

DisplayMode mode = DisplayMode::text;

// On the way out the backend closes its window (or page) for the last time,
// without a tick more being delivered.
bool shut_down_at_exit() {
  if (have_backend()) backend().shut_down();
  return true;
}

}  // namespace

bool open_display(DisplayMode wanted) {
  interrupt_point();
  if (!backend().open_display(wanted)) return false;
  mode = wanted;
  video().touch();
  return true;
}

void close_display() {
  interrupt_point();
  // As on the PC: setting the text mode again clears the text screen.
  if (mode != DisplayMode::text) console_screen().clear();
  return_to_text_mode();
}

void return_to_text_mode() {
  if (mode == DisplayMode::text) return;
  backend().close_display();
  mode = DisplayMode::text;
  video().touch();
}

DisplayMode display_mode() {
  return mode;
}

void reset_display_mode() {
  mode = DisplayMode::text;
  at_exit(shut_down_at_exit);
}

}  // namespace pc
