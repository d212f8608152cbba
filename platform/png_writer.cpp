// What the screen shows as indexed PNGs.
#include "platform/png_writer.h"

#include <array>
#include <cstddef>

#include "platform/png_encoder.h"
#include "platform/screen_picture.h"

namespace pc {

// Copies the picture's colours into the encoder's own colour type and writes 8-bit indices. The
// encoder refuses a count of 0.
bool write_png(const std::string& path, const ScreenPicture& picture, std::string& error) {
  std::array<png::Rgb, 256> colours;
  // Must lie within 0 to 256, the size of the local array.
  const auto count = static_cast<std::size_t>(picture.colour_count);
  for (std::size_t i = 0; i < count; ++i)
    colours[i] = {picture.colours[i].r, picture.colours[i].g, picture.colours[i].b};
  // The image only views colours and the picture's pixels; both outlive this call.
  return png::write(path,
                    png::indexed(picture.width, picture.height, picture.pixels,
                                 std::span<const png::Rgb>(colours.data(), count)),
                    error);
}

bool write_screenshot(const std::string& path, std::string& error) {
  ScreenPicture picture;
  picture_of_page(picture);
  return write_png(path, picture, error);
}

// The cursor is left out, so the shot does not depend on the moment of its blink.
bool write_text_screenshot(const std::string& path, const TextScreen& screen, std::string& error) {
  ScreenPicture picture;
  picture_of_text(picture, screen, false);
  return write_png(path, picture, error);
}

}  // namespace pc
