// The colours the visual page shows through: the DAC's, or with reduced
// flashing the gentle ones; as ARGB and in the window surface's own format,
// each table made again only when what it follows changed.
#pragma once

#include <array>
#include <cstdint>

#include "platform/gentle_palette.h"

struct SDL_PixelFormat;

namespace pc::window {

class ShownColours {
 public:
  explicit ShownColours(bool reduced_flashing) : reduced_flashing_(reduced_flashing) {}

  // Once for each frame of the page drawn: the gentle colours take their step.
  void follow(std::uint64_t now);
  // The gentle colours are still on their way: the picture changes without a DAC write.
  bool moving() const { return reduced_flashing_ && gentle_.moving(); }

  // 0xAARRGGBB.
  const std::array<std::uint32_t, 256>& argb();
  // Mapped to `format`, for writing straight into the window's surface.
  const std::array<std::uint32_t, 256>& native(const SDL_PixelFormat* format);

  // The window went: nothing made for it is kept.
  void forget();

 private:
  bool reduced_flashing_;
  GentlePalette gentle_;
  std::array<std::uint32_t, 256> argb_{};
  std::uint64_t argb_dac_generation_ = 0;
  bool argb_valid_ = false;
  std::array<std::uint32_t, 256> native_{};
  std::uint64_t native_dac_generation_ = 0;
  std::uint32_t native_format_ = 0;
};

}  // namespace pc::window
