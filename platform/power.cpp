// One power-on for the whole machine; each device resets its own state.
#include "platform/power.h"

#include "platform/bios.h"
#include "platform/console.h"
#include "platform/dac.h"
#include "platform/files.h"
#include "platform/graphics/library_state.h"
#include "platform/heap.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/pic.h"
#include "platform/rand.h"
#include "platform/retrace.h"

namespace pc {

void power_on() {
  reset_interrupts();
  clear_keyboard();  // after the timer: it notes the ticks delivered
  reset_heap();
  reset_generator();
  set_bios_tick_count(0);
  reset_retrace();
  dac().reset();
  reset_video();
  reset_display_mode();
  gfx::reset_library();
  reset_console();
  set_issue_path("");
}

}  // namespace pc
