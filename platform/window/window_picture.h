// One frame's picture as the window shows it, and the same picture as
// 640 x 480 ARGB: what both presenting paths draw, and what an output that
// takes the shown frame is given.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/window/window_geometry.h"

namespace pc {
class TextScreen;
}

namespace pc::window {

class ShownColours;

// Valid while the frame is being presented; the page and the screen are the
// machine's own, not copies.
struct Picture {
  const TextScreen* text = nullptr;  // the text screen, when that is what shows
  bool cursor_on = false;
  const std::uint8_t* page = nullptr;  // else the visual page, 640 x 480 indexes
  ShownColours* colours = nullptr;     // through these
};

// Told of every frame presented, just after it reached the window: the picture
// as shown and when, in timer input cycles. For outputs that take the frame
// where it leaves the machine; the presenting paths never know of them.
using FrameObserver = std::function<void(const Picture& picture, std::uint64_t when)>;

// `pixels` holds 640 x 480, `pitch_pixels` 32-bit pixels a row.
void fill_argb(const Picture& picture, std::uint32_t* pixels, int pitch_pixels);
// Only `area` of it, written at `pixels` (the area's top left).
void fill_argb(const Picture& picture, std::uint32_t* pixels, int pitch_pixels, const Rect& area);

}  // namespace pc::window
