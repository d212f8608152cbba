// What the monitor shows at a moment: the visual page through the DAC in a
// graphics mode, the PC's text screen in text mode. The shots and the videos
// take it here, where the picture leaves the machine.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/backend.h"

namespace pc {

class TextScreen;

struct Rgb8 {
  std::uint8_t r = 0, g = 0, b = 0;
  bool operator==(const Rgb8&) const = default;
};

struct ScreenPicture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;  // width x height colour indices, rows top down
  std::array<Rgb8, 256> colours{};   // what each index shows
  int colour_count = 0;              // 256 in a graphics mode, 16 on the text screen
  bool operator==(const ScreenPicture&) const = default;
};

// The text screen's cursor blinks as the VGA's did: on and off every 16 frames of 70 Hz.
constexpr std::uint64_t kCursorBlinkCycles = kPitHz * 16 / 70;
constexpr bool cursor_on_at(std::uint64_t now) {
  return (now / kCursorBlinkCycles) % 2 == 0;
}

// 640 x 480: the visual page, its colours the DAC's.
void picture_of_page(ScreenPicture& out);
// 640 x 400: the text screen in the text mode's 16 colours.
void picture_of_text(ScreenPicture& out, const TextScreen& screen, bool cursor_on);
// The console's text screen in text mode, its cursor as it blinks at `now`; else the page.
void picture_of_screen(ScreenPicture& out, std::uint64_t now);

}  // namespace pc
