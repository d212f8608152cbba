/*
 * Checks the text screen from outside: bytes go in through write, and the tests read back
 * characters, cursor, generation number and rendered pixels. One table of cases drives a
 * parameterised test for control codes and wrapping, while separate tests cover scrolling,
 * clearing and drawing. Each test builds its own TextScreen, so nothing carries over from one to
 * the next.
 */
#include "platform/web/text_screen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using pc::web::kTextColumns;
using pc::web::kTextRows;
using pc::web::TextScreen;

// Trailing spaces are cut, so an untouched row reads as "" and written spaces at the end of a row
// look the same as blank cells.
std::string row_text(const TextScreen& screen, int row) {
  std::string text;
  for (int column = 0; column < kTextColumns; ++column) {
    text.push_back(static_cast<char>(screen.character(column, row)));
  }
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

struct WriteCase {
  const char* name;
  std::string written;
  // Rows past the end of this list are not compared; a row that must stay blank has to be listed
  // as "".
  std::vector<std::string> rows;  // the first rows, trailing blanks cut
  int column, row;                // where the cursor ends
};

class TextScreenWrite : public ::testing::TestWithParam<WriteCase> {};

TEST_P(TextScreenWrite, ShowsWhatDosWrote) {
  const WriteCase& c = GetParam();
  TextScreen screen;
  screen.write(c.written);
  for (std::size_t r = 0; r < c.rows.size(); ++r) {
    EXPECT_EQ(row_text(screen, static_cast<int>(r)), c.rows[r]) << "row " << r;
  }
  EXPECT_EQ(screen.cursor_column(), c.column);
  EXPECT_EQ(screen.cursor_row(), c.row);
}

// Worked cases: two tabs reach column 16 and the ten letters of DISCLAIMER leave the cursor at 26.
// The literal after \xA8 is split because A, c and e are hex digits and would otherwise join the
// escape.
INSTANTIATE_TEST_SUITE_P(
    Table, TextScreenWrite,
    ::testing::Values(
        WriteCase{"runs_on_without_a_line_end", "Joya,Bancame", {"Joya,Bancame"}, 12, 0},
        WriteCase{"line_feed_starts_the_next_line", "ab\ncd", {"ab", "cd"}, 2, 1},
        WriteCase{"carriage_return_goes_back", "abc\rX", {"Xbc"}, 1, 0},
        WriteCase{"tabs_stop_every_eight",
                  "\t\tDISCLAIMER",
                  {std::string(16, ' ') + "DISCLAIMER"},
                  26,
                  0},
        WriteCase{"backspace_stops_at_the_edge", "\b\bab\bX", {"aX"}, 2, 0},
        WriteCase{"bell_shows_nothing", "a\ab", {"ab"}, 2, 0},
        WriteCase{"code_page_437_bytes_are_glyphs",
                  "\xA8"
                  "Acepta",
                  {"\xA8"
                   "Acepta"},
                  7,
                  0},
        WriteCase{"wraps_at_column_80", std::string(81, 'x'), {std::string(80, 'x'), "x"}, 1, 1},
        // As on the PC: the 80th character already moved the cursor down.
        WriteCase{"a_full_line_and_its_line_feed_leave_a_blank_line",
                  std::string(80, 'y') + "\nz",
                  {std::string(80, 'y'), "", "z"},
                  1,
                  2}),
    [](const ::testing::TestParamInfo<WriteCase>& p) { return std::string(p.param.name); });

TEST(TextScreen, ScrollsUpAtTheBottom) {
  TextScreen screen;
  for (int line = 0; line < kTextRows + 2; ++line) screen.write(std::to_string(line) + "\n");
  EXPECT_EQ(row_text(screen, 0), "3");
  EXPECT_EQ(row_text(screen, kTextRows - 2), "26");
  EXPECT_EQ(row_text(screen, kTextRows - 1), "");
  EXPECT_EQ(screen.cursor_row(), kTextRows - 1);
}

TEST(TextScreen, ClearBlanksAndHomes) {
  TextScreen screen;
  screen.write("hola\nche");
  // Compared only for a difference, so the test does not fix by how much the number moves.
  const auto before = screen.generation();
  screen.clear();
  EXPECT_EQ(row_text(screen, 0), "");
  EXPECT_EQ(row_text(screen, 1), "");
  EXPECT_EQ(screen.cursor_column(), 0);
  EXPECT_EQ(screen.cursor_row(), 0);
  EXPECT_NE(screen.generation(), before);
}

TEST(TextScreen, DrawsLightGreyGlyphsOnBlackInDoubledRows) {
  TextScreen screen;
  screen.write("\xDB");  // the full block: every pixel of the cell lit
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(pc::web::kTextWidth) *
                                 pc::web::kTextHeight * 4);
  screen.render(rgba.data());
  const auto pixel = [&](int x, int y) {
    // Four bytes a pixel, rows from the top down.
    const std::size_t at = (static_cast<std::size_t>(y) * pc::web::kTextWidth + x) * 4;
    return std::vector<std::uint8_t>(rgba.begin() + static_cast<std::ptrdiff_t>(at),
                                     rgba.begin() + static_cast<std::ptrdiff_t>(at + 4));
  };
  const std::vector<std::uint8_t> grey{0xAA, 0xAA, 0xAA, 0xFF}, black{0, 0, 0, 0xFF};
  EXPECT_EQ(pixel(0, 0), grey);
  EXPECT_EQ(pixel(7, 15), grey);  // the 8 x 8 glyph fills the 8 x 16 cell
  EXPECT_EQ(pixel(8, 0), black);  // the next cell is blank
  EXPECT_EQ(pixel(0, 16), black);
}

}  // namespace
