/*
 * Turns a frame's picture into 32-bit pixels: a text screen is passed on to the text drawer, while
 * a graphics page is looked up index by index in its 256 colours.
 */
#include "platform/window/window_picture.h"

#include <array>
#include <cstddef>

#include "platform/machine.h"
#include "platform/window/window_colours.h"
#include "platform/window/window_text_frame.h"

namespace pc::window {

void fill_argb(const Picture& picture, std::uint32_t* pixels, int pitch_pixels) {
  fill_argb(picture, pixels, pitch_pixels, kWholeFrame);
}

void fill_argb(const Picture& picture, std::uint32_t* pixels, int pitch_pixels, const Rect& area) {
  if (picture.text != nullptr) {
    draw_text_frame(*picture.text, picture.cursor_on, pixels, pitch_pixels, area);
    return;
  }
  const std::array<std::uint32_t, 256>& colours = picture.colours->argb();
  for (int y = 0; y < area.h; ++y) {
    std::uint32_t* row = pixels + static_cast<std::ptrdiff_t>(y) * pitch_pixels;
    // Reading starts at the area's corner but writing at the first row of `pixels`: an area at x
    // 8, y 16 reads from index 16 * 640 + 8 = 10248.
    const std::uint8_t* source =
        picture.page + static_cast<std::ptrdiff_t>(area.y + y) * kScreenWidth + area.x;
    for (int x = 0; x < area.w; ++x) row[x] = colours[source[x]];
  }
}

}  // namespace pc::window
