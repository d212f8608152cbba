/*
 * Turns a byte stream into a grid of character cells, and the grid into pixels. write() acts on
 * control bytes and passes the rest to put(), which stores a cell and moves the cursor;
 * line_feed() scrolls once the last row is reached. Between calls the cursor stays inside the
 * grid, which is why put() indexes without a check. render() only reads the cells.
 */
#include "platform/web/text_screen.h"

#include <algorithm>

#include "platform/graphics/font_tables.h"

namespace pc::web {
namespace {

constexpr int kTabStop = 8;

// The text mode's 16 colours (the CGA set with brown), as RGB.
constexpr std::array<std::array<std::uint8_t, 3>, 16> kTextColours{{
    {0x00, 0x00, 0x00},
    {0x00, 0x00, 0xAA},
    {0x00, 0xAA, 0x00},
    {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00},
    {0xAA, 0x00, 0xAA},
    {0xAA, 0x55, 0x00},
    {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55},
    {0x55, 0x55, 0xFF},
    {0x55, 0xFF, 0x55},
    {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55},
    {0xFF, 0x55, 0xFF},
    {0xFF, 0xFF, 0x55},
    {0xFF, 0xFF, 0xFF},
}};

// A space still carries the attribute, so an empty cell is 0x0720, not 0.
constexpr std::uint16_t blank() {
  return static_cast<std::uint16_t>(kDefaultAttribute << 8 | ' ');
}

}  // namespace

void TextScreen::clear() {
  cells_.fill(blank());
  column_ = 0;
  row_ = 0;
  // Counts on instead of restarting, so a caller comparing generations sees the change.
  ++generation_;
}

// Leaves the column alone; callers reset it themselves.
void TextScreen::line_feed() {
  if (row_ < kTextRows - 1) {
    ++row_;
    return;
  }
  // The ranges overlap; copying forwards is right because the destination lies before the source.
  std::copy(cells_.begin() + kTextColumns, cells_.end(), cells_.begin());
  std::fill(cells_.end() - kTextColumns, cells_.end(), blank());
}

void TextScreen::put(std::uint8_t glyph) {
  cells_[index(column_, row_)] = static_cast<std::uint16_t>(kDefaultAttribute << 8 | glyph);
  // As on the PC: the 80th character moves the cursor down at once, so a line
  // feed after it leaves a blank line.
  if (++column_ == kTextColumns) {
    column_ = 0;
    line_feed();
  }
}

void TextScreen::write(std::string_view cp437) {
  for (const char c : cp437) {
    const auto b = static_cast<std::uint8_t>(c);
    switch (b) {
      case '\n':
        column_ = 0;
        line_feed();
        break;
      case '\r':
        column_ = 0;
        break;
      case '\b':
        // Only moves the cursor: the glyph stays, and column 0 does not go back a row.
        if (column_ > 0) --column_;
        break;
      case '\t':
        // Writes at least one space: from column 8 it runs to 16, and from 79 the wrap to column 0
        // ends it.
        do {
          put(' ');
        } while (column_ % kTabStop != 0);
        break;
      case '\a':
        break;
      default:
        put(b);
        break;
    }
  }
  ++generation_;
}

void TextScreen::render(std::uint8_t* rgba) const {
  for (int row = 0; row < kTextRows; ++row) {
    for (int column = 0; column < kTextColumns; ++column) {
      const std::uint16_t cell = cells_[index(column, row)];
      const auto& glyph = gfx::kBitmapFont[cell & 0xFF];
      const auto& fore = kTextColours[(cell >> 8) & 0x0F];
      // Three bits only, so the background is one of the first eight colours and bit 15 has no
      // effect.
      const auto& back = kTextColours[(cell >> 12) & 0x07];
      for (int y = 0; y < kCellHeight; ++y) {
        // Port: the 8 x 8 font with its rows doubled stands in for the VGA's text font.
        const std::uint8_t bits = glyph[y / 2];
        // Row 1, column 1, y 0 starts at byte 4 * (16 * 640 + 8) = 40992.
        std::uint8_t* out =
            rgba + 4 * (static_cast<std::size_t>(row * kCellHeight + y) * kTextWidth +
                        static_cast<std::size_t>(column * kCellWidth));
        for (int x = 0; x < kCellWidth; ++x) {
          const auto& colour = (bits & (0x80 >> x)) != 0 ? fore : back;
          out[0] = colour[0];
          out[1] = colour[1];
          out[2] = colour[2];
          out[3] = 0xFF;
          out += 4;
        }
      }
    }
  }
}

}  // namespace pc::web
