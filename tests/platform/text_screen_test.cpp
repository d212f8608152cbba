// The text screen writes as the BIOS teletype did and draws the VGA's font.
#include "platform/text_screen.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(TextScreen, ControlsMoveTheCursor) {
  pc::TextScreen s;
  s.write("ab\rc\nd\be\tf");
  EXPECT_EQ(s.row_text(0), "cb");
  EXPECT_EQ(s.row_text(1), " e      f");  // LF alone keeps the column; BS steps back
  EXPECT_EQ(s.cursor_row(), 1);
  EXPECT_EQ(s.cursor_column(), 9);
}

TEST(TextScreen, WrapsAtColumn80AndScrollsAtRow25) {
  pc::TextScreen s;
  s.write(std::string(80, 'x') + "y");
  EXPECT_EQ(s.row_text(1), "y");
  pc::TextScreen t;
  for (int i = 0; i < 25; ++i) t.write(std::string(1, static_cast<char>('A' + i)) + "\r\n");
  EXPECT_EQ(t.row_text(0), "B");
  EXPECT_EQ(t.row_text(23), "Y");
  EXPECT_EQ(t.row_text(24), "");
  EXPECT_EQ(t.cursor_row(), 24);
}

TEST(TextScreen, EveryByteAboveTheControlsIsACharacter) {
  pc::TextScreen s;
  s.write("\xa4\xc9\x7f");
  EXPECT_EQ(s.cell(0, 0).character, 0xA4);
  EXPECT_EQ(s.cell(1, 0).character, 0xC9);
  EXPECT_EQ(s.cell(2, 0).character, 0x7F);
}

TEST(TextScreen, RendersGlyphsInLightGreyAndTheCursorBelow) {
  pc::TextScreen s;
  s.write("\xdb");  // full block
  std::vector<std::uint8_t> picture(pc::kTextPictureWidth * pc::kTextPictureHeight, 99);
  s.render(picture, true);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 8; ++x) EXPECT_EQ(picture[y * 640 + x], 7) << x << "," << y;
  // The cursor, in the next cell: its last two scan lines only.
  EXPECT_EQ(picture[13 * 640 + 8], 0);
  EXPECT_EQ(picture[14 * 640 + 8], 7);
  EXPECT_EQ(picture[15 * 640 + 15], 7);
  s.render(picture, false);
  EXPECT_EQ(picture[15 * 640 + 8], 0);
  EXPECT_EQ(picture[399 * 640 + 639], 0);
}

TEST(VgaFont, HasTheCodePage437Glyphs) {
  const auto& font = pc::vga_font();
  auto lit = [&](int b) {
    int n = 0;
    for (const auto row : font[static_cast<std::size_t>(b)]) n += __builtin_popcount(row);
    return n;
  };
  EXPECT_EQ(lit(' '), 0);
  for (int b = 0x21; b < 0x7F; ++b) EXPECT_GT(lit(b), 0) << b;
  for (int b = 0x80; b < 0xFF; ++b) EXPECT_GT(lit(b), 0) << b;  // FFh is a space
  EXPECT_EQ(lit(0xDB), 128);                                    // full block
  EXPECT_EQ(lit(0xDF), 64);                                     // upper half
}

}  // namespace
