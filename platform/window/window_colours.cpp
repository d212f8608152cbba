/*
 * Turns the 256 palette entries into pixel values, as ARGB or for an SDL pixel format. Without
 * reduced flashing both tables are caches keyed on the DAC's generation. With it the colours come
 * from gentle_, which moves on only through follow(), so that call goes before the tables are read
 * for a frame.
 */
#include "platform/window/window_colours.h"

#include <SDL.h>

#include <cstddef>

#include "platform/dac.h"

namespace pc::window {
namespace {

std::uint32_t to_argb(const Rgb6& c) {
  return 0xFF000000u | std::uint32_t{to_8_bits(c.r)} << 16 | std::uint32_t{to_8_bits(c.g)} << 8 |
         to_8_bits(c.b);
}

}  // namespace

void ShownColours::follow(std::uint64_t now) {
  if (reduced_flashing_) gentle_.follow(dac().entries(), now);
}

const std::array<std::uint32_t, 256>& ShownColours::argb() {
  if (reduced_flashing_) return gentle_.argb();
  const Dac& palette = dac();
  // The flag is needed beside the generation: before the first build both generations could be
  // equal while the table is still all zeros.
  if (!argb_valid_ || argb_dac_generation_ != palette.generation()) {
    for (std::size_t i = 0; i < argb_.size(); ++i) argb_[i] = to_argb(palette.entries()[i]);
    argb_dac_generation_ = palette.generation();
    argb_valid_ = true;
  }
  return argb_;
}

const std::array<std::uint32_t, 256>& ShownColours::native(const SDL_PixelFormat* format) {
  const Dac& palette = dac();
  if (reduced_flashing_) {
    // The gentle colours move between DAC writes: mapped again for each frame.
    const std::array<std::uint32_t, 256>& colours = gentle_.argb();
    for (std::size_t i = 0; i < native_.size(); ++i) {
      const std::uint32_t c = colours[i];
      native_[i] = SDL_MapRGB(format, (c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF);
    }
    native_format_ = 0;
    return native_;
  }
  // A new pixel format alone also forces a rebuild, since the same colour maps to other bits
  // there.
  if (native_format_ != format->format || native_dac_generation_ != palette.generation()) {
    for (std::size_t i = 0; i < native_.size(); ++i) {
      const Rgb6& c = palette.entries()[i];
      native_[i] = SDL_MapRGB(format, to_8_bits(c.r), to_8_bits(c.g), to_8_bits(c.b));
    }
    native_format_ = format->format;
    native_dac_generation_ = palette.generation();
  }
  return native_;
}

// Clears only the cache marks, so the next call rebuilds its table; the gentle colours keep their
// place.
void ShownColours::forget() {
  argb_valid_ = false;
  native_format_ = 0;
}

}  // namespace pc::window
