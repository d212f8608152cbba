// The viewer's palette as the DAC shows it right after start-up.
#pragma once

#include <array>
#include <cstdint>

namespace authoring {

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

using Palette = std::array<Rgb, 256>;

// The colour slots, in palette order from 193.
constexpr int kFirstSlot = 193;
constexpr std::array<const char*, 7> kSlotNames = {"NEGROG", "BLANCOG",  "ROJO", "VERDE",
                                                   "AZUL",   "AMARILLO", "NEGRO"};
// Entries from here on never move; 1..192 rotate on every tick.
constexpr int kFirstFixedEntry = 193;

// DAC intensities, 0..63.
const Palette& viewer_palette_6bit();
// The same widened to 0..255 (v << 2 | v >> 4, so that value >> 2 gives v back).
const Palette& viewer_palette_8bit();

}  // namespace authoring
