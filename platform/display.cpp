// The display mode the machine is in; the backend does the showing.
#include "platform/backend.h"
#include "platform/machine.h"
#include "platform/process.h"

namespace pc {

namespace {

DisplayMode mode = DisplayMode::text;

// On the way out the window goes without a tick more being delivered.
bool close_at_exit() {
  if (have_backend() && mode != DisplayMode::text) backend().close_display();
  return true;
}

}  // namespace

bool open_display(DisplayMode wanted) {
  interrupt_point();
  if (!backend().open_display(wanted)) return false;
  at_exit(close_at_exit);
  mode = wanted;
  video().touch();
  return true;
}

void close_display() {
  interrupt_point();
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
}

}  // namespace pc
