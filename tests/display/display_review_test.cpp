// The text state the menu widgets leave behind, the section title's shadow and
// the byte that follows a colour escape.
// Runs in the same program as display_test.cpp, whose environment opens the
// 256-colour display once.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "display/texto.h"
#include "display/widgets.h"
#include "platform/fonts.h"
#include "platform/graphics.h"
#include "platform/machine.h"
#include "viewer/estado.h"

namespace {

int pixel(int x, int y) {
  return pc::video().draw_page()[y * pc::kScreenWidth + x];
}

void clear_page() {
  std::memset(pc::video().draw_page(), 0, pc::kPageBytes);
}

// The colour slots of 256-colour mode and the Complex font, as the start-up leaves them.
void slots_256() {
  registerfarbgifont(complex_font_far);
  NEGROG = 193, BLANCOG = 194, ROJO = 195, VERDE = 196, AZUL = 197, AMARILLO = 198, NEGRO = 199;
  B256C = 1;
}

struct LeftBehindCase {
  const char* name;
  std::function<void()> draw;  // runs after the start-up's Iniciar_Font_G
  int colour;                  // what the next text comes out in
};
void PrintTo(const LeftBehindCase& c, std::ostream* os) {
  *os << c.name;
}

class LeftBehind : public ::testing::TestWithParam<LeftBehindCase> {};

// The next routine draws with whatever the last one left: a full block glyph at
// (200, 300) must come out as exactly one 8 x 8 cell with its top left there.
TEST_P(LeftBehind, NextTextIsEightByEightAtItsTopLeft) {
  slots_256();
  clear_page();
  settextstyle(COMPLEX_FONT, HORIZ_DIR, 4);  // whatever came before the start-up's call
  settextjustify(CENTER_TEXT, BOTTOM_TEXT);
  Iniciar_Font_G();
  GetParam().draw();
  for (int y = 280; y < 330; ++y)
    for (int x = 180; x < 230; ++x)
      ASSERT_EQ(pixel(x, y), 0) << "routine drew at " << x << "," << y;

  outtextxy(200, 300, "\xDB");

  for (int y = 280; y < 330; ++y)
    for (int x = 180; x < 230; ++x) {
      const bool cell = x >= 200 && x < 208 && y >= 300 && y < 308;
      ASSERT_EQ(pixel(x, y), cell ? GetParam().colour : 0) << x << "," << y;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Widgets, LeftBehind,
    ::testing::Values(LeftBehindCase{"Iniciar_Font_G", [] {}, 193},
                      LeftBehindCase{"PoneBoton", [] { PoneBoton(30, 10, "Noticias"); }, 194},
                      LeftBehindCase{"PoneCursor",
                                     [] {
                                       UPos = 15;
                                       getimage(15, 15, 24, 24, FondoCursor);
                                       PoneCursor(2);
                                     },
                                     194},
                      LeftBehindCase{"PoneTituloG", [] { PoneTituloG("Noticias"); }, 193}),
    [](const auto& c) { return std::string(c.param.name); });

// The title is centred on x 320 below y 13; its shadow, in ring entry 30, is the
// same text 2 pixels left and 1 down wherever the title does not cover it.
TEST(PoneTituloG, CentredTitleOverItsShadow) {
  slots_256();
  clear_page();
  Iniciar_Font_G();
  PoneTituloG("MENU");

  int min_x = 640, max_x = -1, min_y = 480, max_y = -1, shadow = 0;
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) {
      const int v = pixel(x, y);
      if (v == 193) {
        min_x = std::min(min_x, x), max_x = std::max(max_x, x);
        min_y = std::min(min_y, y), max_y = std::max(max_y, y);
        if (x >= 2 && y + 1 < 480) {
          const int under = pixel(x - 2, y + 1);
          ASSERT_TRUE(under == 30 || under == 193) << "no shadow under " << x << "," << y;
        }
      } else if (v == 30) {
        ++shadow;
        ASSERT_EQ(pixel(x + 2, y - 1), 193) << "shadow without title at " << x << "," << y;
      } else {
        ASSERT_EQ(v, 0) << x << "," << y;
      }
    }
  ASSERT_LE(min_x, max_x) << "no title drawn";
  EXPECT_GT(shadow, 20);
  // Centred by advance widths, so the ink may sit a side bearing off x 320.
  EXPECT_LE(std::abs(min_x + max_x - 640), 8) << min_x << ".." << max_x;
  EXPECT_GE(min_y, 13);
  EXPECT_LT(max_y, 13 + 30);
}

struct AfterEscapeCase {
  const char* name;
  std::string follower;  // the byte after "x", FEh "C195"; then "y" and the terminator
  int length;            // of line 0, the only line
};
void PrintTo(const AfterEscapeCase& c, std::ostream* os) {
  *os << c.name;
}

class AfterEscape : public ::testing::TestWithParam<AfterEscapeCase> {};

TEST_P(AfterEscape, IsAnOrdinaryCharacterWhateverItIs) {
  slots_256();
  clear_page();
  const std::string text =
      "x\xFE"
      "C195" +
      GetParam().follower + "y";
  PoneTexto(text.c_str(), 0);
  EXPECT_EQ(VentanaInfo[41], 1);
  EXPECT_EQ(VentanaInfo[0], GetParam().length);
}

INSTANTIATE_TEST_SUITE_P(PoneTexto, AfterEscape,
                         ::testing::Values(AfterEscapeCase{"line_feed", "\n", 3},
                                           AfterEscapeCase{"tab", "\t", 3},
                                           AfterEscapeCase{"another_escape",
                                                           "\xFE"
                                                           "C196",
                                                           7}),
                         [](const auto& c) { return std::string(c.param.name); });

}  // namespace
