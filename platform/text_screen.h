// The PC's 80 x 25 text screen: code page 437 cells written as the BIOS
// teletype wrote them, and their picture in the VGA's 8 x 16 font.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace pc {

constexpr int kTextColumns = 80;
constexpr int kTextRows = 25;
constexpr int kGlyphWidth = 8;
constexpr int kGlyphHeight = 16;
constexpr int kTextPictureWidth = kTextColumns * kGlyphWidth;  // 640
constexpr int kTextPictureHeight = kTextRows * kGlyphHeight;   // 400
constexpr std::uint8_t kDefaultAttribute = 0x07;               // light grey on black

struct TextCell {
  std::uint8_t character = ' ';
  std::uint8_t attribute = kDefaultAttribute;
  bool operator==(const TextCell&) const = default;
};

class TextScreen {
 public:
  TextScreen() { clear(); }
  void clear();
  // Bytes as DOS wrote them to the console: CR, LF, BS, tab and bell are
  // controls, every other byte is a character; the screen scrolls at the end.
  void write(std::string_view cp437);

  const TextCell& cell(int column, int row) const { return cells_[index(column, row)]; }
  int cursor_column() const { return column_; }
  int cursor_row() const { return row_; }
  // Bumped whenever what shows changed.
  std::uint64_t generation() const { return generation_; }
  // One row's characters, trailing spaces removed (for tests and logs).
  std::string row_text(int row) const;

  // The picture: 640 x 400 colour indices 0 to 15; the cursor drawn when `cursor_on`.
  void render(std::span<std::uint8_t> picture, bool cursor_on) const;
  // One cell's 8 x 16 of that picture, at `out`, `pitch` bytes a row.
  void render_cell(int column, int row, bool cursor_on, std::uint8_t* out, std::size_t pitch) const;

 private:
  static std::size_t index(int column, int row) {
    return static_cast<std::size_t>(row) * kTextColumns + static_cast<std::size_t>(column);
  }
  void put(std::uint8_t character);
  void line_feed();

  std::array<TextCell, kTextColumns * kTextRows> cells_{};
  int column_ = 0;
  int row_ = 0;
  std::uint64_t generation_ = 0;
};

// What DOS's standard output wrote to the screen: the bytes as `write` takes
// them, each line feed as CR LF.
void write_console_output(TextScreen& screen, std::string_view text);

// The text mode's 16 colours, 8 bits a component.
struct TextColour {
  std::uint8_t r, g, b;
};
const std::array<TextColour, 16>& text_palette();

// The VGA's 8 x 16 font: 16 rows a glyph, the leftmost pixel in the top bit.
const std::array<std::array<std::uint8_t, kGlyphHeight>, 256>& vga_font();

}  // namespace pc
