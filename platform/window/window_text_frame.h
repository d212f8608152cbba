// The text screen as the window shows it: 640 x 400 in the middle of the
// 640 x 480 frame, in the text mode's colours.
#pragma once

#include <cstdint>
#include <span>

#include "platform/screen_picture.h"
#include "platform/text_screen.h"

namespace pc::window {

using pc::cursor_on_at;
using pc::kCursorBlinkCycles;

// `argb` holds 640 x 480 pixels, `pitch` 32-bit pixels a row.
void draw_text_frame(const TextScreen& screen, bool cursor_on, std::uint32_t* argb, int pitch);

}  // namespace pc::window
