// Tick delivery. The handler runs on the main thread inside the platform call
// that found the tick due, so the system's flags never see two threads.
#include "platform/pic.h"

#include "platform/backend.h"
#include "platform/bios.h"
#include "platform/dos.h"
#include "platform/machine.h"
#include "platform/process.h"

namespace pc {

namespace {

void bios_default_1c() {}  // the BIOS's own 1Ch handler is a bare IRET

constexpr int kVectorCount = 256;
isr_t vectors[kVectorCount] = {};
bool interrupt_flag = true;  // DOS starts programs with interrupts enabled
bool pending = false;
bool in_handler = false;
std::uint64_t next_due = kCyclesPerTick;
std::uint64_t delivered = 0;
std::uint64_t refresh_due = kNoRefresh;

void init_vectors() {
  for (auto& v : vectors) v = nullptr;
  vectors[kTimerVector] = bios_default_1c;
}

struct VectorInit {
  VectorInit() { init_vectors(); }
} vector_init;

// The timer raises a request when its period ends; the controller keeps one.
void raise_due_ticks(std::uint64_t now) {
  if (now < next_due) return;
  pending = true;
  next_due = (now / kCyclesPerTick + 1) * kCyclesPerTick;
}

void deliver() {
  if (!pending || !interrupt_flag || in_handler) return;
  pending = false;
  in_handler = true;
  interrupt_flag = false;  // entered through an interrupt gate
  advance_bios_tick_count();
  ++delivered;
  if (isr_t handler = vectors[kTimerVector]) handler();
  interrupt_flag = true;  // IRET restores the flag that let the tick in
  in_handler = false;
}

}  // namespace

void interrupt_point() {
  check_signals();
  // One clock read serves both the timer and the display's refresh.
  const std::uint64_t now = backend().now();
  raise_due_ticks(now);
  deliver();
  if (now >= refresh_due) backend().refresh(now);
}

void set_next_refresh(std::uint64_t cycle) {
  refresh_due = cycle;
}

std::uint64_t next_tick_due() {
  return next_due;
}
std::uint64_t ticks_delivered() {
  return delivered;
}
bool tick_pending() {
  return pending;
}
bool interrupts_enabled() {
  return interrupt_flag;
}
bool tick_handler_installed() {
  return vectors[kTimerVector] != bios_default_1c;
}

void sleep_until_tick_or_input(WaitReason reason) {
  backend().present(false);
  backend().wait(reason, next_due);
  backend().poll_input();
  interrupt_point();
}

void reset_interrupts() {
  init_vectors();
  interrupt_flag = true;
  pending = false;
  in_handler = false;
  next_due = (backend().now() / kCyclesPerTick + 1) * kCyclesPerTick;
  delivered = 0;
  refresh_due = kNoRefresh;
}

}  // namespace pc

void disable() {
  pc::interrupt_point();
  pc::interrupt_flag = false;
}

void enable() {
  pc::interrupt_flag = true;
  pc::interrupt_point();
}

isr_t getvect(int vector) {
  pc::interrupt_point();
  return pc::vectors[vector & 0xFF];
}

void setvect(int vector, isr_t handler) {
  pc::interrupt_point();
  pc::vectors[vector & 0xFF] = handler;
}

void wait_for_interrupt() {
  const std::uint64_t before = pc::ticks_delivered();
  pc::interrupt_point();
  if (pc::ticks_delivered() != before) return;
  pc::sleep_until_tick_or_input(pc::WaitReason::interrupt);
}
