/*
 * Turns the machine's display into a ScreenPicture, colour indices plus a palette of 8-bit
 * colours. picture_of_screen picks the source by display mode and passes the work to one of the
 * other two functions, which overwrite the picture they are given, so a caller can reuse one.
 */
#include "platform/screen_picture.h"

#include "platform/console.h"
#include "platform/dac.h"
#include "platform/machine.h"
#include "platform/text_screen.h"

namespace pc {

void picture_of_page(ScreenPicture& out) {
  // The low bit alone chooses between pages 0 and 1.
  const auto& page = video().pages[static_cast<std::size_t>(video().visual_page & 1)];
  out.width = kScreenWidth;
  out.height = kScreenHeight;
  out.pixels.assign(page.begin(), page.end());
  const auto& entries = dac().entries();
  for (std::size_t i = 0; i < entries.size(); ++i)
    out.colours[i] = {to_8_bits(entries[i].r), to_8_bits(entries[i].g), to_8_bits(entries[i].b)};
  out.colour_count = static_cast<int>(entries.size());
}

void picture_of_text(ScreenPicture& out, const TextScreen& screen, bool cursor_on) {
  out.width = kTextPictureWidth;
  out.height = kTextPictureHeight;
  out.pixels.resize(static_cast<std::size_t>(kTextPictureWidth) * kTextPictureHeight);
  screen.render(out.pixels, cursor_on);
  // Blackens entries past the text colours; leftovers from a graphics picture would otherwise make
  // equal screens compare as different.
  out.colours = {};
  for (std::size_t i = 0; i < text_palette().size(); ++i)
    out.colours[i] = {text_palette()[i].r, text_palette()[i].g, text_palette()[i].b};
  out.colour_count = static_cast<int>(text_palette().size());
}

void picture_of_screen(ScreenPicture& out, std::uint64_t now) {
  if (display_mode() == DisplayMode::text) {
    picture_of_text(out, console_screen(), cursor_on_at(now));
  } else {
    picture_of_page(out);
  }
}

}  // namespace pc
