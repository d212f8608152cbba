// The text screen as the window shows it: 640 x 400 in the middle of the
// 640 x 480 frame, in the text mode's colours.
#pragma once

#include <array>
#include <cstdint>

#include "platform/screen_picture.h"
#include "platform/text_screen.h"
#include "platform/window/window_geometry.h"

namespace pc::window {

using pc::cursor_on_at;
using pc::kCursorBlinkCycles;

// Where a cell of the text screen lies in the 640 x 480 frame.
Rect text_cell_area(int column, int row);

// The colour indices of `area` of the frame, 0 to 15, written into `page`,
// which holds the whole frame's 640 x 480.
void draw_text_page(const TextScreen& screen, bool cursor_on, std::uint8_t* page, const Rect& area);
// Those indices' colours, 0xAARRGGBB; black past the sixteenth.
const std::array<std::uint32_t, 256>& text_argb();

// The part `area` of the frame, written at `argb` (the area's top left),
// `pitch` 32-bit pixels a row.
void draw_text_frame(const TextScreen& screen, bool cursor_on, std::uint32_t* argb, int pitch,
                     const Rect& area);

}  // namespace pc::window
