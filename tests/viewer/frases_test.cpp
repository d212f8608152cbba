/*
 * Checks how a ticker phrase is loaded from the issue file and then moved across the screen,
 * against a fake machine that records drawing calls as text. CargaSiguienteFrase and PasoFrase
 * work on shared globals, so one_phrase or fake::reset comes first and a test changes those
 * globals after it. The loading tests compare the buffer, position and strip that a load leaves;
 * the PasoFrase tests step a loaded phrase and compare what is drawn.
 */
#include "viewer/frases.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/support/fake_machine.h"
#include "viewer/estado.h"

namespace {

using Calls = std::vector<std::string>;

// The complement is taken on an int, so the cast keeps its low eight bits: 'a' (0x61) is stored as
// 0x9E.
std::vector<std::uint8_t> stored(const std::string& text) {
  std::vector<std::uint8_t> bytes;
  for (unsigned char c : text) bytes.push_back(static_cast<std::uint8_t>(~c));
  return bytes;
}

// One phrase at position 0 of an issue file holding `text` complemented.
void one_phrase(const std::string& text) {
  fake::reset();
  fake::open_issue(stored(text));
  indice.NumFrases = 1;
  indice.FOffsets[0] = 0;
  CargaFrase = 1;
}

struct CutCase {
  const char* name;
  std::string file;
  std::string text;
};
void PrintTo(const CutCase& c, std::ostream* os) {
  *os << fake::test_name(c.name);
}

// The cut drops the line feed and whatever byte stands before it, so "ab\n" gives "a". At most 200
// bytes count: 198 characters plus the line end just fit, and with no line feed among them 199
// characters remain, leaving room for the closing 0.
const CutCase kCuts[] = {
    {"carriage return and line feed", "hola\r\n", "hola"},
    {"only the line end is empty", "\r\n", ""},
    {"leading line feed is empty", "\nabc\r\n", ""},
    {"the byte before the line feed goes", "ab\n", "a"},
    {"stops at the first line end", "ab\r\ncd\r\n", "ab"},
    {"longest phrase fits", std::string(198, 'x') + "\r\n", std::string(198, 'x')},
    {"no line feed within 200 bytes", std::string(250, 'x'), std::string(199, 'x')},
    {"line feed one byte too late", std::string(200, 'x') + "\n", std::string(199, 'x')},
    {"end of file", "abc", "abc"},
    {"end of file at once", "", ""},
};

class CutTest : public ::testing::TestWithParam<CutCase> {};

TEST_P(CutTest, PhraseStaysInsideTheBuffer) {
  one_phrase(GetParam().file);
  CargaSiguienteFrase();
  EXPECT_EQ(std::string(FraseArray), GetParam().text);
  EXPECT_EQ(Frase, FraseArray);
  EXPECT_EQ(BFrase, 1);
  EXPECT_EQ(CargaFrase, 0);
  EXPECT_EQ(FrasePos, 639);
}

INSTANTIATE_TEST_SUITE_P(CargaSiguienteFrase, CutTest, ::testing::ValuesIn(kCuts),
                         [](const auto& c) { return fake::test_name(c.param.name); });

struct StripCase {
  int draw;
  short y;
  const char* saved;
};
void PrintTo(const StripCase& c, std::ostream* os) {
  *os << c.draw;
}

// The draw splits at half of 32768, so 16383 and 16384 fall on different sides. The saved strip
// runs from y - 1 to y + 10: 3 to 14 at the top, 466 to 477 at the bottom.
const StripCase kStrips[] = {
    {0, 4, "getimage 0 3 639 14"},
    {16383, 4, "getimage 0 3 639 14"},
    {16384, 467, "getimage 0 466 639 477"},
    {32767, 467, "getimage 0 466 639 477"},
};

class StripTest : public ::testing::TestWithParam<StripCase> {};

TEST_P(StripTest, TopOrBottomByTheDraw) {
  one_phrase("hola\r\n");
  fake::machine().rand_values = {GetParam().draw};
  CargaSiguienteFrase();
  EXPECT_EQ(FraseY, GetParam().y);
  EXPECT_EQ(fake::machine().calls, (Calls{GetParam().saved}));
}

INSTANTIATE_TEST_SUITE_P(CargaSiguienteFrase, StripTest, ::testing::ValuesIn(kStrips),
                         [](const auto& c) { return std::to_string(c.param.draw); });

TEST(CargaSiguienteFrase, FollowsTheOrderAndStartsItAgain) {
  fake::reset();
  fake::open_issue(stored("a\r\nb\r\nc\r\n"));
  indice.NumFrases = 3;
  indice.FOffsets[0] = 0;
  // Each stored phrase takes three bytes, a letter and its line end, hence offsets 0, 3 and 6.
  indice.FOffsets[1] = 3;
  indice.FOffsets[2] = 6;
  ListaFrases[0] = 2;
  ListaFrases[1] = 0;
  ListaFrases[2] = 1;
  std::string shown;
  for (int i = 0; i < 5; ++i) {
    CargaSiguienteFrase();
    shown += FraseArray;
  }
  EXPECT_EQ(shown, "cabca");
  // The fifth load used position 1, so the next one is 2.
  EXPECT_EQ(FraseActual, 2);
}

TEST(CargaSiguienteFrase, With256PhrasesThePositionWrapsByItself) {
  one_phrase("z\r\n");
  indice.NumFrases = 256;
  FraseActual = 255;
  ListaFrases[255] = 0;
  CargaSiguienteFrase();
  EXPECT_EQ(std::string(FraseArray), "z");
  EXPECT_EQ(FraseActual, 0);
}

TEST(CargaSiguienteFrase, NoPhrasesKeepsTheTickerIdle) {
  one_phrase("hola\r\n");
  indice.NumFrases = 0;
  CargaSiguienteFrase();
  EXPECT_EQ(CargaFrase, 0);
  EXPECT_EQ(BFrase, 0);
  EXPECT_TRUE(fake::machine().calls.empty());
  // The file position is still 0, so nothing was read or sought.
  EXPECT_EQ(std::ftell(Datos), 0);
}

// Runs steps until the phrase ends; returns each step's drawing.
Calls run_phrase(const std::string& text) {
  one_phrase(text + "\r\n");
  FraseColor = 5;
  CargaSiguienteFrase();
  // Drops the getimage recorded by the load, which belongs to no step.
  fake::machine().calls.clear();
  Calls drawn;
  // The guard ends the loop if BFrase is never cleared.
  for (int guard = 0; BFrase && guard < 1000; ++guard) {
    PoneFrase = 1;
    PasoFrase();
    EXPECT_EQ(PoneFrase, 0);
    drawn.push_back(fake::machine().calls.back());
  }
  return drawn;
}

TEST(PasoFrase, ThreePixelsAStepThenOneCharacterEveryThirdStep) {
  const Calls drawn = run_phrase("AB");
  // The total is 213 steps for "AB", three for "B" and one for the empty text that ends the
  // phrase.
  ASSERT_EQ(drawn.size(), 217u);  // 213 steps to x = 0, then 6, 3, 0 per character
  EXPECT_EQ(drawn[0], "outtextxy 636 4 AB (cli)");
  EXPECT_EQ(drawn[1], "outtextxy 633 4 AB (cli)");
  EXPECT_EQ(drawn[212], "outtextxy 0 4 AB (cli)");
  EXPECT_EQ(drawn[213], "outtextxy 6 4 B (cli)");
  EXPECT_EQ(drawn[214], "outtextxy 3 4 B (cli)");
  EXPECT_EQ(drawn[215], "outtextxy 0 4 B (cli)");
  EXPECT_EQ(drawn[216], "outtextxy 6 4  (cli)");
  EXPECT_EQ(BFrase, 0);
  EXPECT_EQ(Frase, FraseArray);
}

TEST(PasoFrase, EachStepPutsTheSavedStripBackInTheRetraceBeforeDrawing) {
  one_phrase("hola\r\n");
  fake::machine().rand_values = {20000};
  FraseColor = 199;
  CargaSiguienteFrase();
  fake::machine().calls.clear();
  PasoFrase();
  // The colour is set with interrupts still on; the retrace wait and both drawings run with them
  // off.
  EXPECT_EQ(fake::machine().calls,
            (Calls{"setcolor 199", "retrace (cli)", "putimage 0 466 strip 0 (cli)",
                   "outtextxy 636 467 hola (cli)"}));
  EXPECT_TRUE(fake::machine().interrupts);
}

TEST(PasoFrase, AnEmptyPhraseEndsInItsFirstStepDrawingNothing) {
  const Calls drawn = run_phrase("");
  ASSERT_EQ(drawn.size(), 1u);
  EXPECT_EQ(drawn[0], "outtextxy 636 4  (cli)");
  EXPECT_EQ(BFrase, 0);
}

}  // namespace
