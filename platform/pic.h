// The interrupt controller and the timer: one interrupt flag, vector 1Ch and
// at most one pending tick, delivered only at interrupt points.
#pragma once

#include <cstdint>

#include "platform/backend.h"

namespace pc {

constexpr int kTimerVector = 0x1C;

// The cycle at which the next tick falls due (after any tick already pending).
std::uint64_t next_tick_due();
// Ticks whose handler has run since the start.
std::uint64_t ticks_delivered();
bool tick_pending();
bool interrupts_enabled();
// True while vector 1Ch holds something other than the BIOS's do-nothing handler.
bool tick_handler_installed();
// What every wait does: show what changed, sleep until the next tick or input,
// take the input in and deliver the tick.
void sleep_until_tick_or_input(WaitReason reason);
// The backend's next refresh: the first interrupt point at or after this
// cycle calls its refresh(). kNoRefresh: none.
constexpr std::uint64_t kNoRefresh = ~std::uint64_t{0};
void set_next_refresh(std::uint64_t cycle);
// As DOS hands the machine to a program: flag set, the default vector, nothing pending.
void reset_interrupts();

}  // namespace pc
