// The visual page and the text screen as indexed PNGs.
#include "platform/png_writer.h"

#include <array>
#include <cstddef>
#include <vector>

#include "platform/dac.h"
#include "platform/machine.h"
#include "platform/png_encoder.h"
#include "platform/text_screen.h"

namespace pc {

bool write_screenshot(const std::string& path, std::string& error) {
  std::array<png::Rgb, 256> colours;
  const auto& entries = dac().entries();
  for (std::size_t i = 0; i < entries.size(); ++i)
    colours[i] = {to_8_bits(entries[i].r), to_8_bits(entries[i].g), to_8_bits(entries[i].b)};
  const auto& page = video().pages[static_cast<std::size_t>(video().visual_page & 1)];
  return png::write(path, png::indexed(kScreenWidth, kScreenHeight, page, colours), error);
}

bool write_text_screenshot(const std::string& path, const TextScreen& screen, std::string& error) {
  std::vector<std::uint8_t> picture(static_cast<std::size_t>(kTextPictureWidth) *
                                    kTextPictureHeight);
  screen.render(picture, false);
  std::array<png::Rgb, 16> colours;
  for (std::size_t i = 0; i < colours.size(); ++i)
    colours[i] = {text_palette()[i].r, text_palette()[i].g, text_palette()[i].b};
  return png::write(path, png::indexed(kTextPictureWidth, kTextPictureHeight, picture, colours),
                    error);
}

}  // namespace pc
