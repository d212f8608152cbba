// The text screen writes as the BIOS teletype and DOS's standard output did
// and draws the VGA's font.
#include "platform/text_screen.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

// Writes strings to a text screen and reads back its rows, cells and cursor, then the picture
// drawn from them. Text goes in by two ways: write(), where a line feed keeps the column, and
// write_console_output(), where it also returns to column 0. Both share the wrapping at column 80
// and the scrolling at the bottom. The last tests go from cells to pixels: render() fills a
// picture of colour numbers, and the font's bits are counted.
TEST(TextScreen, ControlsMoveTheCursor) {
  pc::TextScreen s;
  // CR returns to column 0 and c replaces a, which leaves "cb" and the cursor in column 1. LF goes
  // down in that column, d is written, BS steps back and e replaces it. The tab goes from column 2
  // to 8, where f lands, so the cursor ends in column 9.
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
  // The 25 lines are A to Y. The line end after Y, on the last row, scrolls once: A is lost, B
  // becomes the top row and row 24 is blank.
  for (int i = 0; i < 25; ++i) t.write(std::string(1, static_cast<char>('A' + i)) + "\r\n");
  EXPECT_EQ(t.row_text(0), "B");
  EXPECT_EQ(t.row_text(23), "Y");
  EXPECT_EQ(t.row_text(24), "");
  EXPECT_EQ(t.cursor_row(), 24);
}

TEST(TextScreen, EveryByteAboveTheControlsIsACharacter) {
  pc::TextScreen s;
  s.write("\xa4\xc9\x7f");
  // cell() takes the column first, then the row.
  EXPECT_EQ(s.cell(0, 0).character, 0xA4);
  EXPECT_EQ(s.cell(1, 0).character, 0xC9);
  EXPECT_EQ(s.cell(2, 0).character, 0x7F);
}

// What DOS's standard output shows: line feeds come as CR LF.
struct ConsoleCase {
  const char* name;
  std::string written;
  std::vector<std::string> rows;  // the first rows, trailing blanks cut
  int column, row;                // where the cursor ends
};
void PrintTo(const ConsoleCase& c, std::ostream* os) {
  *os << c.name;
}

class ConsoleOutput : public ::testing::TestWithParam<ConsoleCase> {};

TEST_P(ConsoleOutput, ShowsWhatDosWrote) {
  const ConsoleCase& c = GetParam();
  pc::TextScreen screen;
  pc::write_console_output(screen, c.written);
  // Rows past the listed ones are not looked at, so a row that must be blank has to be listed as
  // an empty string.
  for (std::size_t r = 0; r < c.rows.size(); ++r) {
    EXPECT_EQ(screen.row_text(static_cast<int>(r)), c.rows[r]) << "row " << r;
  }
  EXPECT_EQ(screen.cursor_column(), c.column);
  EXPECT_EQ(screen.cursor_row(), c.row);
}

// In "\b\bab\bX" the first two backspaces find column 0 and do nothing; the third goes back onto
// b, which X replaces. Two tabs reach column 16, and the 10 letters of DISCLAIMER end at 26.
// "\xA8" stands apart from "Acepta" because A is a hex digit and would join the escape.
INSTANTIATE_TEST_SUITE_P(
    Table, ConsoleOutput,
    ::testing::Values(
        ConsoleCase{"runs_on_without_a_line_end", "Joya,Bancame", {"Joya,Bancame"}, 12, 0},
        ConsoleCase{"line_feed_starts_the_next_line", "ab\ncd", {"ab", "cd"}, 2, 1},
        ConsoleCase{"carriage_return_goes_back", "abc\rX", {"Xbc"}, 1, 0},
        ConsoleCase{"tabs_stop_every_eight",
                    "\t\tDISCLAIMER",
                    {std::string(16, ' ') + "DISCLAIMER"},
                    26,
                    0},
        ConsoleCase{"backspace_stops_at_the_edge", "\b\bab\bX", {"aX"}, 2, 0},
        ConsoleCase{"bell_shows_nothing", "a\ab", {"ab"}, 2, 0},
        ConsoleCase{"code_page_437_bytes_are_glyphs",
                    "\xA8"
                    "Acepta",
                    {"\xA8"
                     "Acepta"},
                    7,
                    0},
        ConsoleCase{"wraps_at_column_80", std::string(81, 'x'), {std::string(80, 'x'), "x"}, 1, 1},
        // As on the PC: the 80th character already moved the cursor down.
        ConsoleCase{"a_full_line_and_its_line_feed_leave_a_blank_line",
                    std::string(80, 'y') + "\nz",
                    {std::string(80, 'y'), "", "z"},
                    1,
                    2}),
    [](const ::testing::TestParamInfo<ConsoleCase>& p) { return std::string(p.param.name); });

TEST(TextScreen, ScrollsUpAtTheBottom) {
  pc::TextScreen screen;
  for (int line = 0; line < pc::kTextRows + 2; ++line)
    pc::write_console_output(screen, std::to_string(line) + "\n");
  EXPECT_EQ(screen.row_text(0), "3");
  EXPECT_EQ(screen.row_text(pc::kTextRows - 2), "26");
  EXPECT_EQ(screen.row_text(pc::kTextRows - 1), "");
  EXPECT_EQ(screen.cursor_row(), pc::kTextRows - 1);
}

TEST(TextScreen, ClearBlanksAndHomes) {
  pc::TextScreen screen;
  pc::write_console_output(screen, "hola\nche");
  const auto before = screen.generation();
  screen.clear();
  EXPECT_EQ(screen.row_text(0), "");
  EXPECT_EQ(screen.row_text(1), "");
  EXPECT_EQ(screen.cursor_column(), 0);
  EXPECT_EQ(screen.cursor_row(), 0);
  // Clearing counts as a change of the screen; the test asks only for a different number, not for
  // a larger one.
  EXPECT_NE(screen.generation(), before);
}

TEST(TextScreen, RendersGlyphsInLightGreyAndTheCursorBelow) {
  pc::TextScreen s;
  s.write("\xdb");  // full block
  // 99 is neither of the colours expected below, so a pixel that render() leaves alone shows up.
  std::vector<std::uint8_t> picture(pc::kTextPictureWidth * pc::kTextPictureHeight, 99);
  s.render(picture, true);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 8; ++x) EXPECT_EQ(picture[y * 640 + x], 7) << x << "," << y;
  // The cursor, in the next cell: its last two scan lines only.
  EXPECT_EQ(picture[13 * 640 + 8], 0);
  EXPECT_EQ(picture[14 * 640 + 8], 7);
  EXPECT_EQ(picture[15 * 640 + 15], 7);
  // Drawn over the same picture: the cursor's pixels must go back to 0, not merely be left
  // undrawn.
  s.render(picture, false);
  EXPECT_EQ(picture[15 * 640 + 8], 0);
  EXPECT_EQ(picture[399 * 640 + 639], 0);
}

TEST(VgaFont, HasTheCodePage437Glyphs) {
  const auto& font = pc::vga_font();
  // Counts the lit pixels of a glyph, one bit each: a full block is 16 rows of 8, or 128, and the
  // upper half 8 rows, or 64.
  auto lit = [&](int b) {
    int n = 0;
    for (const auto row : font[static_cast<std::size_t>(b)]) n += __builtin_popcount(row);
    return n;
  };
  EXPECT_EQ(lit(' '), 0);
  // 7Fh and the codes below the space are not checked.
  for (int b = 0x21; b < 0x7F; ++b) EXPECT_GT(lit(b), 0) << b;
  for (int b = 0x80; b < 0xFF; ++b) EXPECT_GT(lit(b), 0) << b;  // FFh is a space
  EXPECT_EQ(lit(0xDB), 128);                                    // full block
  EXPECT_EQ(lit(0xDF), 64);                                     // upper half
}

}  // namespace
