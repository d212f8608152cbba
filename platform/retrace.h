// Input status register 1 (3DAh): bit 3 follows a modelled vertical retrace.
#pragma once

#include <cstdint>

namespace pc {

constexpr std::uint16_t kInputStatusPort = 0x3DA;
constexpr std::uint8_t kRetraceBit = 0x08;

// Each read moves the beam on: a frame of a few reads, the last of them in
// retrace, so "wait while set, then wait until set" ends after a few reads.
std::uint8_t read_input_status();
void reset_retrace();

}  // namespace pc
