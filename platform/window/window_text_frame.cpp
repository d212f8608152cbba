#include "platform/window/window_text_frame.h"

#include <algorithm>
#include <vector>

#include "platform/machine.h"

namespace pc::window {

void draw_text_frame(const TextScreen& screen, bool cursor_on, std::uint32_t* argb, int pitch) {
  static std::vector<std::uint8_t> picture(static_cast<std::size_t>(kTextPictureWidth) *
                                           kTextPictureHeight);
  screen.render(picture, cursor_on);
  std::uint32_t colours[16];
  for (std::size_t i = 0; i < 16; ++i) {
    const TextColour& c = text_palette()[i];
    colours[i] = 0xFF000000u | std::uint32_t{c.r} << 16 | std::uint32_t{c.g} << 8 | c.b;
  }
  const int top = (kScreenHeight - kTextPictureHeight) / 2;
  for (int y = 0; y < kScreenHeight; ++y) {
    std::uint32_t* row = argb + static_cast<std::ptrdiff_t>(y) * pitch;
    if (y < top || y >= top + kTextPictureHeight) {
      std::fill(row, row + kScreenWidth, colours[0]);
      continue;
    }
    const std::uint8_t* source =
        picture.data() + static_cast<std::ptrdiff_t>(y - top) * kTextPictureWidth;
    for (int x = 0; x < kScreenWidth; ++x) row[x] = colours[source[x] & 0x0F];
  }
}

}  // namespace pc::window
