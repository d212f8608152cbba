// The BIOS data area's tick count.
#include "platform/bios.h"

#include <ctime>

#include "platform/backend.h"
#include "platform/dos.h"
#include "platform/machine.h"

namespace pc {

namespace {
// Holds the count of timer ticks since midnight, kept below kTicksPerDay by every function here
// that sets or advances it.
std::uint32_t tick_count = 0;
}

void set_bios_tick_count(std::uint32_t ticks) {
  tick_count = ticks % kTicksPerDay;
}

void advance_bios_tick_count() {
  tick_count = (tick_count + 1) % kTicksPerDay;
}

std::uint32_t bios_ticks_from_time_of_day() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  const std::uint64_t seconds = static_cast<std::uint64_t>(local.tm_hour) * 3600 +
                                static_cast<std::uint64_t>(local.tm_min) * 60 +
                                static_cast<std::uint64_t>(local.tm_sec);
  // Multiplies before dividing to keep the fraction, in 64 bits because a day's product overflows
  // 32: 01:00:00 gives 3600 * 1193182 / 65536 = 65543.
  return static_cast<std::uint32_t>(seconds * kPitHz / kCyclesPerTick % kTicksPerDay);
}

}  // namespace pc

std::uint32_t bios_tick_count() {
  // Comes before the read, so a tick counted there is in the result.
  pc::interrupt_point();
  return pc::tick_count;
}
