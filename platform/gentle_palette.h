// Port: --reduced-flashing: what the window or the page shows of the DAC follows it at a
// limited speed, so a strobe becomes a gentle change. The DAC itself, and
// every step the system takes, stay as they are.
#pragma once

#include <array>
#include <cstdint>

#include "platform/dac.h"

namespace pc {

class GentlePalette {
 public:
  // 6-bit units a second: black to white in half a second.
  static constexpr double kUnitsPerSecond = 126.0;

  // Moves the shown colours toward `target`; `now` in timer input cycles.
  void follow(const std::array<Rgb6, 256>& target, std::uint64_t now);
  // Still on its way to the last target.
  bool moving() const { return moving_; }
  // The shown colours as 0xAARRGGBB.
  const std::array<std::uint32_t, 256>& argb() const { return argb_; }

 private:
  struct Level {
    float r, g, b;
  };
  std::array<Level, 256> shown_{};
  std::array<std::uint32_t, 256> argb_{};
  std::uint64_t last_ = 0;
  bool started_ = false;
  bool moving_ = false;
};

}  // namespace pc
