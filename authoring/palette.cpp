#include "authoring/palette.h"

namespace authoring {
namespace {

Palette build_6bit() {
  Palette p{};
  // Grey start palette; the DAC keeps the low six bits of each byte.
  for (int i = 0; i < 256; ++i) {
    const auto v = static_cast<std::uint8_t>(i & 63);
    p[i] = {v, v, v};
  }
  // The colour ring: six ramps of 32 entries, each changing one component.
  int r = 53, g = 11, b = 53, i = 1;
  auto put = [&] {
    p[i++] = {static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g),
              static_cast<std::uint8_t>(b)};
  };
  for (int k = 0; k < 32; ++k) put(), --b;
  for (int k = 0; k < 32; ++k) ++g, put();
  for (int k = 0; k < 32; ++k) put(), --r;
  for (int k = 0; k < 32; ++k) ++b, put();
  for (int k = 0; k < 32; ++k) put(), --g;
  for (int k = 0; k < 32; ++k) ++r, put();
  // The slots and the fixed colours, as stored; the DAC keeps six bits.
  const Rgb stored[] = {{10, 10, 10}, {245, 245, 245}, {255, 0, 0}, {10, 250, 10},
                        {0, 0, 255},  {255, 255, 0},   {0, 0, 0}};
  const Rgb fixed[] = {{0, 0, 0},   {0, 255, 0}, {255, 255, 0},
                       {255, 0, 0}, {0, 0, 255}, {255, 255, 255}};
  auto six = [](Rgb c) {
    return Rgb{std::uint8_t(c.r & 63), std::uint8_t(c.g & 63), std::uint8_t(c.b & 63)};
  };
  for (int k = 0; k < 7; ++k) p[193 + k] = six(stored[k]);
  for (int k = 0; k < 6; ++k) p[250 + k] = six(fixed[k]);
  return p;
}

std::uint8_t widen(std::uint8_t v) {
  return static_cast<std::uint8_t>(v << 2 | v >> 4);
}

}  // namespace

const Palette& viewer_palette_6bit() {
  static const Palette p = build_6bit();
  return p;
}

const Palette& viewer_palette_8bit() {
  static const Palette p = [] {
    Palette w{};
    for (int i = 0; i < 256; ++i) {
      const Rgb c = viewer_palette_6bit()[i];
      w[i] = {widen(c.r), widen(c.g), widen(c.b)};
    }
    return w;
  }();
  return p;
}

}  // namespace authoring
