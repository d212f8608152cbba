// kbhit and getch over the keyboard buffer. Waiting sleeps until the next tick
// or input; nothing spins.
#include "platform/keyboard.h"

#include <cstdio>
#include <deque>

#include "platform/backend.h"
#include "platform/console.h"
#include "platform/dos.h"
#include "platform/pic.h"
#include "platform/trace.h"

namespace pc {

namespace {

std::deque<std::uint8_t> buffer;
// Ticks delivered when kbhit last answered "no key", which is when an idle
// pass follows: a poll that follows a tick since then does not wait, so the
// idle pass that tick asked for runs first, even when a key was read between.
std::uint64_t ticks_at_last_idle = 0;
// A key read since then: what it changed gets its idle pass at once, as the
// PC's loop ran it straight after the key, not a tick later.
bool key_read_since_idle = false;

void trace_key(std::uint8_t byte) {
  if (!tracing()) return;
  char fields[16];
  std::snprintf(fields, sizeof fields, "key=%02X", byte);
  trace(fields);
}

}  // namespace

void push_key(std::uint8_t byte) {
  buffer.push_back(byte);
}

void push_extended_key(std::uint8_t scan_code) {
  buffer.push_back(0);
  buffer.push_back(scan_code);
}

bool keyboard_empty() {
  return buffer.empty();
}

void clear_keyboard() {
  buffer.clear();
  ticks_at_last_idle = ticks_delivered();
  key_read_since_idle = false;
}

}  // namespace pc

int kbhit() {
  pc::interrupt_point();
  if (pc::console_keyboard_active()) return pc::console_key_waiting() ? 1 : 0;
  pc::backend().poll_input();
  if (pc::buffer.empty() && pc::ticks_delivered() == pc::ticks_at_last_idle &&
      !pc::key_read_since_idle)
    pc::sleep_until_tick_or_input(pc::WaitReason::key);
  if (!pc::buffer.empty()) return 1;
  pc::ticks_at_last_idle = pc::ticks_delivered();
  pc::key_read_since_idle = false;
  return 0;
}

int getch() {
  pc::interrupt_point();
  std::uint8_t byte;
  if (pc::console_keyboard_active()) {
    byte = pc::console_read_byte();
  } else {
    pc::backend().poll_input();
    while (pc::buffer.empty()) pc::sleep_until_tick_or_input(pc::WaitReason::key);
    byte = pc::buffer.front();
    pc::buffer.pop_front();
    pc::key_read_since_idle = true;
  }
  pc::trace_key(byte);
  return byte;
}
