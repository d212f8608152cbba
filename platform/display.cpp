// The display mode the machine is in; the backend does the showing.
#include "platform/backend.h"
#include "platform/machine.h"

namespace pc {

namespace {
DisplayMode mode = DisplayMode::text;
}

bool open_display(DisplayMode wanted) {
  interrupt_point();
  if (!backend().open_display(wanted)) return false;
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

}  // namespace pc
