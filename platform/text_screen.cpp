/*
 * Keeps a grid of character cells with a cursor, and turns it into a picture of colour indices.
 * Bytes enter through write, which acts on the control codes and hands the rest to put; put and
 * line_feed move the cursor and scroll the grid. Render goes the other way, from cells through
 * render_cell and the font to pixels, and changes no state. Clear and write raise the generation
 * once a call, so a caller can compare it to learn whether to draw again.
 */
#include "platform/text_screen.h"

#include <algorithm>
#include <string>

namespace pc {

namespace {

constexpr int kTabStop = 8;
// The VGA's cursor: scan lines 14 and 15 of the cell.
constexpr int kCursorFirstLine = 14;

}  // namespace

void TextScreen::clear() {
  cells_.fill(TextCell{});
  column_ = 0;
  row_ = 0;
  ++generation_;
}

void TextScreen::write(std::string_view cp437) {
  for (const char c : cp437) {
    const auto byte = static_cast<std::uint8_t>(c);
    switch (byte) {
      case '\r':
        column_ = 0;
        break;
      case '\n':
        line_feed();
        break;
      case '\b':
        // Backspace moves the cursor and erases nothing; at column 0 it stays, and does not climb
        // to the row above.
        if (column_ > 0) --column_;
        break;
      case '\a':
        break;
      case '\t':
        // At least one space is written: from column 8 the cursor goes to 16. From column 79 it
        // wraps to 0, which also ends the loop.
        do {
          put(' ');
        } while (column_ % kTabStop != 0);
        break;
      default:
        put(byte);
    }
  }
  ++generation_;
}

void TextScreen::put(std::uint8_t character) {
  cells_[index(column_, row_)] = TextCell{character, kDefaultAttribute};
  // The wrap comes at once, so column_ stays within 0 to 79 and the next index is valid.
  if (++column_ == kTextColumns) {
    column_ = 0;
    line_feed();
  }
}

void TextScreen::line_feed() {
  if (row_ + 1 < kTextRows) {
    ++row_;
    return;
  }
  // The cursor stays on the last row, and the rows move up beneath it.
  std::copy(cells_.begin() + kTextColumns, cells_.end(), cells_.begin());
  std::fill(cells_.end() - kTextColumns, cells_.end(), TextCell{});
}

std::string TextScreen::row_text(int row) const {
  std::string out;
  for (int x = 0; x < kTextColumns; ++x) out.push_back(static_cast<char>(cell(x, row).character));
  // For a blank row the search gives npos, npos + 1 is 0, and the whole string goes.
  out.erase(out.find_last_not_of(' ') + 1);
  return out;
}

void TextScreen::render(std::span<std::uint8_t> picture, bool cursor_on) const {
  if (picture.size() < static_cast<std::size_t>(kTextPictureWidth) * kTextPictureHeight) return;
  for (int row = 0; row < kTextRows; ++row) {
    for (int column = 0; column < kTextColumns; ++column) {
      render_cell(column, row, cursor_on,
                  picture.data() +
                      static_cast<std::size_t>(row * kGlyphHeight) * kTextPictureWidth +
                      static_cast<std::size_t>(column * kGlyphWidth),
                  kTextPictureWidth);
    }
  }
}

void TextScreen::render_cell(int column, int row, bool cursor_on, std::uint8_t* out,
                             std::size_t pitch) const {
  const TextCell& c = cell(column, row);
  const std::uint8_t fg = c.attribute & 0x0F;
  // The attribute's top bit is ignored: 0x17 and 0x97 both give colour 7 on 1.
  const std::uint8_t bg = (c.attribute >> 4) & 0x07;
  const bool cursor_here = cursor_on && column == column_ && row == row_;
  const auto& glyph = vga_font()[c.character];
  for (int line = 0; line < kGlyphHeight; ++line, out += pitch) {
    std::uint8_t bits = glyph[static_cast<std::size_t>(line)];
    if (cursor_here && line >= kCursorFirstLine) bits = 0xFF;
    for (int x = 0; x < kGlyphWidth; ++x) out[x] = (bits & (0x80 >> x)) ? fg : bg;
  }
}

void write_console_output(TextScreen& screen, std::string_view text) {
  // As on the PC: standard output in text mode wrote each line feed as CR LF.
  std::string screen_text;
  screen_text.reserve(text.size());
  for (const char c : text) {
    if (c == '\n') screen_text.push_back('\r');
    screen_text.push_back(c);
  }
  screen.write(screen_text);
}

const std::array<TextColour, 16>& text_palette() {
  // The VGA's text colours, brown included.
  static constexpr std::array<TextColour, 16> kColours = {{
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
  return kColours;
}

}  // namespace pc
