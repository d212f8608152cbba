// The BIOS tick count at 0040:006Ch: ticks since midnight.
#pragma once

#include <cstdint>

namespace pc {

// Ticks in a day; the BIOS starts again from 0 at midnight.
constexpr std::uint32_t kTicksPerDay = 0x1800B0;

void set_bios_tick_count(std::uint32_t ticks);
// The BIOS timer interrupt counts every tick it takes.
void advance_bios_tick_count();
// The count the clock on the wall gives now.
std::uint32_t bios_ticks_from_time_of_day();

}  // namespace pc
