// The PC's 80 x 25 text screen: what DOS wrote to the console, in code page
// 437 cells, drawn with the 8 x 8 font doubled in height (8 x 16 cells). Pure:
// no browser needed.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace pc::web {

constexpr int kTextColumns = 80;
constexpr int kTextRows = 25;
constexpr int kCellWidth = 8;
constexpr int kCellHeight = 16;
constexpr int kTextWidth = kTextColumns * kCellWidth;  // 640
constexpr int kTextHeight = kTextRows * kCellHeight;   // 400
constexpr std::uint8_t kDefaultAttribute = 0x07;       // light grey on black

class TextScreen {
 public:
  TextScreen() { clear(); }

  // The teletype output of DOS: CR, LF (the C library's text mode makes it CR LF),
  // BS, tab stops every 8 columns and BEL; other bytes are glyphs. Wraps at
  // column 80 and scrolls at the bottom.
  void write(std::string_view cp437);
  // A mode set: blank screen, cursor home.
  void clear();

  std::uint8_t character(int column, int row) const { return cells_[index(column, row)] & 0xFF; }
  int cursor_column() const { return column_; }
  int cursor_row() const { return row_; }
  std::uint64_t generation() const { return generation_; }
  // The screen as RGBA, kTextWidth x kTextHeight, in the 16 colours of the text mode.
  void render(std::uint8_t* rgba) const;

 private:
  static std::size_t index(int column, int row) {
    return static_cast<std::size_t>(row * kTextColumns + column);
  }
  void put(std::uint8_t glyph);
  void line_feed();

  // Low byte the glyph, high byte the attribute, as in the PC's text memory.
  std::array<std::uint16_t, kTextColumns * kTextRows> cells_{};
  int column_ = 0;
  int row_ = 0;
  std::uint64_t generation_ = 0;
};

}  // namespace pc::web
