// What the machine asks of whatever runs it: a window on the desktop, or the
// headless runner with its virtual clock. The machine never knows which.
#pragma once

#include <cstdint>

#include "platform/machine.h"

namespace pc {

class TextScreen;

// The timer's input clock: a tick every 65,536 of these.
constexpr std::uint64_t kPitHz = 1193182;
constexpr std::uint64_t kCyclesPerTick = 65536;

enum class WaitReason {
  key,        // getch on an empty buffer, or an idle pass that found nothing to do
  interrupt,  // wait_for_interrupt: a flag that only a tick sets
};

class Backend {
 public:
  virtual ~Backend() = default;

  virtual bool open_display(DisplayMode mode) = 0;
  virtual void close_display() = 0;
  // Shows the visual page through the DAC when either changed since the last
  // present; at most once per display refresh unless forced.
  virtual void present(bool force) = 0;
  // Called at an interrupt point once the clock passes the cycle given to
  // set_next_refresh: shows what was drawn since the last wait, if the
  // refresh allows. Backends that show nothing between waits ignore it.
  virtual void refresh(std::uint64_t /*now*/) {}

  // Timer input cycles since the process started.
  virtual std::uint64_t now() = 0;
  // Blocks until the clock reaches `deadline` or input arrives (window), or
  // runs the script to its next event (headless).
  virtual void wait(WaitReason reason, std::uint64_t deadline) = 0;
  // Moves waiting input events into the keyboard buffer.
  virtual void poll_input() = 0;
  // A busy delay: the wall clock in a window, the virtual clock headless.
  virtual void delay_ms(unsigned milliseconds) = 0;

  // The console on the PC's text screen, shown while no graphics mode is:
  // false when this backend cannot show it (the console then stays on the terminal).
  virtual bool show_text_screen(const TextScreen& /*screen*/) { return false; }
  // On the way out: keeps the text screen on show until a key or the window's close.
  virtual void hold_text_screen() {}
  // The last close, on the way out.
  virtual void shut_down() { close_display(); }
};

Backend& backend();
void set_backend(Backend* backend);
bool have_backend();

}  // namespace pc
