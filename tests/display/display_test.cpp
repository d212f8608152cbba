// The palette, the plasma, the phrase order and the article renderer, called
// directly on a machine with no window.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "authoring/palette.h"
#include "display/paleta.h"
#include "display/plasma.h"
#include "display/texto.h"
#include "display/widgets.h"
#include "platform/SVGA256.h"
#include "platform/backend.h"
#include "platform/dac.h"
#include "platform/dos.h"
#include "platform/graphics.h"
#include "platform/heap.h"
#include "platform/machine.h"
#include "platform/power.h"
#include "tests/support/reference.h"
#include "tests/support/still_backend.h"
#include "viewer/carga.h"
#include "viewer/estado.h"

namespace {

using support::StillBackend;

// Handed to installuserdriver as the driver's detection routine: with gd set to DETECT, BGI asks
// it for the graphics mode to start in.
int detect_256() {
  return 2;
}

// Every platform call is an interrupt point and needs the machine: set it up once.
class Machine : public ::testing::Environment {
 public:
  // The backend is in place before the machine is powered on, and the driver is installed and
  // registered before initgraph looks for one. The backend is static because set_backend receives
  // its address and the tests run after SetUp has returned.
  void SetUp() override {
    static StillBackend backend;
    pc::set_backend(&backend);
    pc::power_on();
    installuserdriver("svga256", detect_256);
    registerfarbgidriver(SVGA256_driver_far);
    int gd = DETECT, gm = 0;
    initgraph(&gd, &gm, "");
    ASSERT_EQ(graphresult(), grOk);
  }
};
// The initialiser registers the environment before main runs, so that it is set up ahead of the
// first test. GoogleTest owns the object and deletes it; the variable exists only to make the call
// happen.
[[maybe_unused]] auto* const machine = ::testing::AddGlobalTestEnvironment(new Machine);

class Display : public ::testing::Test {
 protected:
  // The colour slots, the mode flag, the page and the text style are globals that tests change, as
  // EscapeInSixteenColoursIsLowered does with B256C and NEGROG, so they are set again before each
  // test. The palette is not: tests that read it call the palette routines themselves.
  void SetUp() override {
    NEGROG = 193, BLANCOG = 194, ROJO = 195, VERDE = 196, AZUL = 197, AMARILLO = 198, NEGRO = 199;
    B256C = 1;
    std::memset(pc::video().draw_page(), 0, pc::kPageBytes);
    settextstyle(DEFAULT_FONT, HORIZ_DIR, 0);
    settextjustify(LEFT_TEXT, TOP_TEXT);
  }
  static int pixel(int x, int y) { return pc::video().draw_page()[y * pc::kScreenWidth + x]; }
};

// ---- Palette ----

colortype ring_entry(int i) {
  // Braces refuse to narrow an int to unsigned char, hence the cast.
  auto c = [](int v) { return static_cast<unsigned char>(v); };
  // Valid for i from 1 to 192. Each run of 32 entries moves one channel a step at a time: blue
  // falls from 53 to 22, green rises from 12 to 43, red falls, blue rises, green falls, red rises.
  // Entries 1 and 192 both come out as 53, 11, 53, so the ring closes without a jump.
  if (i <= 32) return {c(53), c(11), c(54 - i)};
  if (i <= 64) return {c(53), c(i - 21), c(21)};
  if (i <= 96) return {c(118 - i), c(43), c(21)};
  if (i <= 128) return {c(21), c(43), c(i - 75)};
  if (i <= 160) return {c(21), c(172 - i), c(53)};
  return {c(i - 139), c(11), c(53)};
}

bool same(const colortype& a, const colortype& b) {
  return a.r == b.r && a.g == b.g && a.b == b.b;
}

// The DAC holds six bits a channel and gets the low six of p, not a scaled value: 255 shows as 63,
// but 64 would show as 0.
void expect_dac_shows_p() {
  for (int i = 0; i < 256; ++i) {
    const pc::Rgb6 want{static_cast<std::uint8_t>(p[i].r & 63),
                        static_cast<std::uint8_t>(p[i].g & 63),
                        static_cast<std::uint8_t>(p[i].b & 63)};
    ASSERT_EQ(pc::dac().entry(i), want) << "entry " << i;
  }
}

TEST_F(Display, StartPaletteHoldsRingSlotsGreysAndFixedColours) {
  Primera_Paleta();
  Iniciar_Paleta();
  for (int i = 1; i <= 192; ++i) EXPECT_TRUE(same(p[i], ring_entry(i))) << "ring entry " << i;
  EXPECT_TRUE(same(p[1], p[192]));
  const colortype slots[7] = {{10, 10, 10}, {245, 245, 245}, {255, 0, 0}, {10, 250, 10},
                              {0, 0, 255},  {255, 255, 0},   {0, 0, 0}};
  for (int k = 0; k < 7; ++k) EXPECT_TRUE(same(p[193 + k], slots[k])) << "slot " << k;
  // All of these greys lie between 192 and 255, so dropping the top two bits only subtracts 192:
  // they still rise evenly, from 8 to 57.
  for (int i = 200; i < 250; ++i)
    EXPECT_TRUE(same(p[i], colortype{static_cast<unsigned char>(i), static_cast<unsigned char>(i),
                                     static_cast<unsigned char>(i)}));
  const colortype fixed[6] = {{0, 0, 0},   {0, 255, 0}, {255, 255, 0},
                              {255, 0, 0}, {0, 0, 255}, {255, 255, 255}};
  for (int k = 0; k < 6; ++k) EXPECT_TRUE(same(p[250 + k], fixed[k])) << "fixed " << k;
  EXPECT_TRUE(same(p[0], colortype{0, 0, 0}));
  expect_dac_shows_p();
  EXPECT_EQ(pc::dac().entry(194), (pc::Rgb6{53, 53, 53}));  // 245 keeps its low six bits
  EXPECT_EQ(pc::dac().entry(230), (pc::Rgb6{38, 38, 38}));
}

// The authoring library's copy of the start palette, which titles are
// converted into, is what this routine puts in the DAC.
TEST_F(Display, AuthoringPaletteIsTheDacAfterStartUp) {
  Primera_Paleta();
  Iniciar_Paleta();
  const authoring::Palette& model = authoring::viewer_palette_6bit();
  for (int i = 0; i < 256; ++i) {
    const authoring::Rgb& c = model[static_cast<std::size_t>(i)];
    EXPECT_EQ(pc::dac().entry(i), (pc::Rgb6{c.r, c.g, c.b})) << "entry " << i;
  }
}

TEST_F(Display, RotationTurnsTheRingOnlyAndComesBackAfter192) {
  Primera_Paleta();
  Iniciar_Paleta();
  colortype start[256];
  std::memcpy(start, p, sizeof p);
  rotatepalette(p);
  for (int i = 1; i < 192; ++i) EXPECT_TRUE(same(p[i], start[i + 1])) << i;
  // Entries 1 and 192 start with the same colour, so the full turn below is what proves the wrap.
  EXPECT_TRUE(same(p[192], start[1]));
  expect_dac_shows_p();
  // Starts at 1 because one step is already done: 191 more make 192. The comparison then covers
  // the whole of p, including the entries outside the ring.
  for (int t = 1; t < 192; ++t) rotatepalette(p);
  EXPECT_EQ(std::memcmp(p, start, sizeof p), 0);
  expect_dac_shows_p();
}

// ---- Plasma ----

struct SqrtCase {
  long n;
  int bound_half;  // first draw: 0 searches up to 46340, 1 searches nothing
  unsigned short root;
};

TEST(Sqrt, NearestRootOrTheDrawnBound) {
  // The root is the nearest one: 20 is 4 away from 16 and 5 from 25, so it gives 4, while 21 gives
  // 5. The sign is ignored. With nothing to search the result is 65535, which is -1 in 16 bits,
  // except for 0. The last case, 46340 squared, is the largest square that fits in 31 bits.
  const SqrtCase cases[] = {{0, 0, 0},        {0, 1, 0},        {25, 0, 5},
                            {20, 0, 4},       {21, 0, 5},       {-25, 0, 5},
                            {25, 1, 65535},   {20, 1, 65535},   {21, 1, 65535},
                            {409600, 0, 640}, {408321, 0, 639}, {2147395600, 0, 46340}};
  for (const auto& c : cases) {
    dos_srand(reference::seed_with_first_half(c.bound_half));
    EXPECT_EQ(sqrt(c.n), c.root) << "n=" << c.n << " half=" << c.bound_half;
  }
}

class Midpoint : public ::testing::Test {
 protected:
  void SetUp() override {
    // 0 marks a pixel as not set yet. Here Plasma points straight at the pixels, without the four
    // bytes of size that Iniciar_Plasma's finished block has in front.
    pixels_.assign(640 * 480, 0);
    Plasma = pixels_.data();
  }
  // The vector dies with the fixture, so the global must not keep pointing into it;
  // SixteenColoursAllocateNothing also expects to find null.
  void TearDown() override { Plasma = nullptr; }
  std::vector<unsigned char> pixels_;
};

TEST_F(Midpoint, AveragesSignedValuesAndFoldsTheResult) {
  struct Case {
    unsigned char a, b, want;
  } cases[] = {
      {120, 130, 3},   // (120 - 126) / 2 = -3, folded to 3
      {200, 200, 56},  // 200 reads as -56
      {1, 1, 1},
      {0x7F, 0x7F, 127},
  };
  for (const auto& c : cases) {
    // Clears the middle pixel again, since adjust leaves a pixel alone once it is set.
    SetUp();
    pixels_[0] = c.a;
    pixels_[2] = c.b;
    // The bound -1 makes the displacement 0: only the average is left.
    dos_srand(reference::seed_with_first_half(1));
    adjust(0, 0, 1, 0, 2, 0);
    EXPECT_EQ(pixels_[1], c.want) << int{c.a} << "," << int{c.b};
  }
}

TEST_F(Midpoint, SetPixelMakesNoDraw) {
  pixels_[1] = 9;
  dos_srand(77);
  adjust(0, 0, 1, 0, 2, 0);
  reference::Generator g(77);
  // The next number is still the first one for seed 77, so adjust has drawn none.
  EXPECT_EQ(dos_rand(), g.draw());
  EXPECT_EQ(pixels_[1], 9);
}

TEST_F(Midpoint, CentreOfLowCornersIsOne) {
  // Corners that read as -4, -4, 1, 1 sum below 4; the edges are already set.
  unsigned char* px = pixels_.data();
  // The sum is -4 - 4 + 1 + 1 = -6. Unsigned bytes would give 506 / 4 = 126, and the edges, all 5,
  // would give 5, so a 1 can come from neither.
  px[0] = 252, px[2] = 252, px[2 * 640 + 2] = 1, px[2 * 640] = 1;
  px[1] = px[640 + 2] = px[2 * 640 + 1] = px[640] = 5;
  subdivide(0, 0, 2, 2);
  EXPECT_EQ(px[640 + 1], 1);
}

TEST(PlasmaImage, MatchesTheModelPixelForPixelWithItsCounts) {
  const std::uint32_t seed = 4321;
  const auto model = reference::make_plasma(seed);
  // With the four corners the counts cover the picture: 228263 + 78933 + 4 = 307200 = 640 * 480.
  EXPECT_EQ(model.set_by_adjust, 228263);
  EXPECT_EQ(model.set_by_centre, 78933);

  B256C = 1;
  dos_srand(seed);
  Iniciar_Plasma();
  ASSERT_NE(Plasma, nullptr);
  // 307200 pixels and a header of two 16-bit words, low byte first, that hold the width and height
  // less one, as in a getimage block.
  EXPECT_EQ(pc::heap_block_size(Plasma), 307204u);
  EXPECT_EQ(Plasma[0] | Plasma[1] << 8, 639);
  EXPECT_EQ(Plasma[2] | Plasma[3] << 8, 479);
  const unsigned char* px = Plasma + 4;
  EXPECT_EQ(std::memcmp(px, model.pixels.data(), 640 * 480), 0);
  for (int k = 0; k < 640 * 480; ++k) {
    const bool corner = k == 0 || k == 639 || k == 479 * 640 || k == 479 * 640 + 639;
    ASSERT_GE(px[k], 1) << k;
    // Apart from the corners the pixels stay in 1 to 191, inside the ring that rotatepalette
    // turns. A 0 would be a pixel that was never set.
    ASSERT_LE(px[k], corner ? 252 : 191) << k;
  }
  // Three draws per pixel set by adjust, four for the corners, none for centres:
  // the generator stands where the counts say.
  reference::Generator g(seed);
  for (long k = 0; k < 4 + 3 * 228263L; ++k) g.draw();
  EXPECT_EQ(dos_rand(), g.draw());
  // Given back here because Plasma and the heap are shared with the tests that follow.
  farfree(Plasma);
  Plasma = nullptr;
}

TEST(PlasmaImage, SixteenColoursAllocateNothing) {
  B256C = 0;
  const unsigned long before = pc::heap_in_use();
  Iniciar_Plasma();
  EXPECT_EQ(Plasma, nullptr);
  EXPECT_EQ(pc::heap_in_use(), before);
  // This test has no fixture to put the mode back.
  B256C = 1;
}

// ---- Phrase order ----

TEST(PhraseOrder, IsTheGeneratorsShuffle) {
  for (int count : {1, 2, 7, 256}) {
    indice.NumFrases = static_cast<std::uint16_t>(count);
    // Wiped so that the order left by the previous count cannot pass for this one's.
    std::memset(ListaFrases, 0, sizeof ListaFrases);
    dos_srand(99);
    MezclaFrases();
    const auto want = reference::phrase_order(99, 0, count);
    std::vector<int> seen(256, 0);
    for (int i = 0; i < count; ++i) {
      EXPECT_EQ(ListaFrases[i], want[static_cast<std::size_t>(i)]) << count << " at " << i;
      ++seen[ListaFrases[i]];
    }
    // Each phrase number below count must turn up exactly once: a shuffle may neither lose nor
    // repeat one.
    for (int v = 0; v < count; ++v) EXPECT_EQ(seen[static_cast<std::size_t>(v)], 1) << count;
  }
  // indice is global, so the count of 256 must not stay behind for other tests.
  indice = {};
}

// ---- Article renderer ----

struct TextCase {
  const char* name;
  std::string text;  // without its terminator, which the test adds
  // How many lines of the text to skip before the first one drawn.
  short first;
  // Slots 0 to 40 hold the lengths and slot 41 the number of lines, which is why 41 lines are the
  // limit.
  std::vector<int> lengths;  // VentanaInfo of each drawn line
  int line0_colour;          // colour of line 0's ink, -1 if the line has none
};
void PrintTo(const TextCase& c, std::ostream* os) {
  *os << c.name;
}

std::string repeat(const std::string& s, int n) {
  std::string out;
  for (int k = 0; k < n; ++k) out += s;
  return out;
}

class Renderer : public Display, public ::testing::WithParamInterface<TextCase> {};

TEST_P(Renderer, RecordsLinesAndColours) {
  const auto& c = GetParam();
  // Exactly sized, so a read past the terminator is a read past the block.
  auto text = std::make_unique<char[]>(c.text.size() + 1);
  std::memcpy(text.get(), c.text.data(), c.text.size());
  text[c.text.size()] = 0;

  PoneTexto(text.get(), c.first);

  ASSERT_EQ(VentanaInfo[41], static_cast<int>(c.lengths.size()));
  for (std::size_t n = 0; n < c.lengths.size(); ++n)
    EXPECT_EQ(VentanaInfo[n], c.lengths[n]) << "line " << n;
  std::vector<int> ink;
  for (int y = 50; y < 58; ++y)
    for (int x = 0; x < 640; ++x)
      if (pixel(x, y) != 0) ink.push_back(pixel(x, y));
  if (c.line0_colour < 0) {
    EXPECT_TRUE(ink.empty());
  } else {
    ASSERT_FALSE(ink.empty());
    for (int v : ink) ASSERT_EQ(v, c.line0_colour);
  }
}

// Kept apart from the text that follows because a hex escape takes in every hex digit after it:
// written together, the C and the digits would become part of the number.
const std::string kEsc = "\xFE";

// A line holds 80 characters. One that arrives when it is full is dropped and the line starts
// again empty: 81 leave 0 and 100 leave 19. A tab after 78 fills up to 80 and loses the rest; in
// "zq" after it, z is the one dropped and q remains. An escape takes C or c and up to three
// characters of number, adds nothing to the length, and stops at a terminator inside it.
INSTANTIATE_TEST_SUITE_P(
    Bytes, Renderer,
    ::testing::Values(
        TextCase{"only_terminator", "", 0, {0}, -1}, TextCase{"skip_past_end", "a\nb", 5, {0}, -1},
        TextCase{"ends_with_line_feed", "ab\n", 0, {2, 0}, 193},
        TextCase{"skips_lines", "one\ntwo\nthree", 1, {3, 5}, 193},
        TextCase{"forty_one_lines_at_most", repeat("x\n", 45), 0, std::vector<int>(41, 1), 193},
        TextCase{"tab_is_eight_spaces", "ab\tc", 0, {11}, 193},
        TextCase{"escape_colours_whole_line", "a" + kEsc + "C195b", 0, {2}, 195},
        TextCase{"last_escape_counts", kEsc + "C195a" + kEsc + "c196b", 0, {2}, 196},
        TextCase{"escape_reads_like_atoi", kEsc + "C 97x", 0, {1}, 97},
        TextCase{"escape_in_skipped_line_ignored", kEsc + "C195a\nb", 1, {1}, 193},
        TextCase{"byte_after_escape_is_literal", kEsc + "C195\nz", 0, {2}, 195},
        TextCase{"fe_without_c_is_a_glyph", kEsc + "P", 0, {2}, 193},
        TextCase{"hundred_chars_keep_last_19", repeat("m", 100), 0, {19}, 193},
        TextCase{"eighty_one_chars_draw_empty", repeat("m", 81) + "\nk", 0, {0, 1}, -1},
        TextCase{"tab_at_the_end_is_cut", repeat("m", 78) + "\t", 0, {80}, 193},
        TextCase{"tab_past_the_end_then_restart", repeat("m", 78) + "\tzq", 0, {1}, 193},
        TextCase{"terminator_inside_escape", "ab" + kEsc + "C1", 0, {2}, 1},
        TextCase{"terminator_after_c", "ab" + kEsc + "c", 0, {2}, -1 /* colour 0 from no digits */},
        TextCase{"terminator_right_after_escape", "ab" + kEsc + "C195", 0, {2}, 195}),
    [](const auto& tc) { return std::string(tc.param.name); });

TEST_F(Display, EscapeInSixteenColoursIsLowered) {
  B256C = 0;
  NEGROG = 0;
  const std::string text = "x" + kEsc + "C195y";
  PoneTexto(text.c_str(), 0);
  bool any = false;
  for (int y = 50; y < 58; ++y)
    for (int x = 0; x < 640; ++x)
      if (pixel(x, y) != 0) {
        any = true;
        // 195 becomes 2, its distance from 193, the first slot; its low four bits would give 3.
        ASSERT_EQ(pixel(x, y), 2);
      }
  EXPECT_TRUE(any);
}

TEST_F(Display, EraseLeavesTheWindowUniform) {
  setfillstyle(SOLID_FILL, BLANCOG);
  bar(23, 49, 616, 458);
  // A mix of what a line can hold: an accented letter, a tab, a colour, no text at all, and 74
  // characters, which at 8 pixels each take 592 of the window's 594 columns.
  const std::string text =
      "Primera l\xA1nea\n\tcon tab\n" + kEsc + "C195roja\n\n" + repeat("w", 74);
  PoneTexto(text.c_str(), 0);
  int inked = 0;
  for (int y = 49; y <= 458; ++y)
    for (int x = 23; x <= 616; ++x) inked += pixel(x, y) != BLANCOG;
  // Without ink the check after the erase would pass for a text that was never drawn.
  EXPECT_GT(inked, 0);
  BorraFondoTextoG();
  for (int y = 49; y <= 458; ++y)
    for (int x = 23; x <= 616; ++x) ASSERT_EQ(pixel(x, y), BLANCOG) << x << "," << y;
}

// ---- Menu cursor ----

TEST_F(Display, CursorMoveRestoresWhatItCovered) {
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 40; ++x)
      pc::video().draw_page()[y * 640 + x] = static_cast<std::uint8_t>(x + y);
  std::vector<std::uint8_t> before(pc::video().draw_page(), pc::video().draw_page() + 60 * 640);
  // PoneCursor first puts FondoCursor back at row UPos, so both must be set before the first call:
  // the row, and the 10 x 10 pixels that are there. Option n then goes to row 15 + 15 * n.
  UPos = 15;
  getimage(15, 15, 24, 24, FondoCursor);
  PoneCursor(0);
  PoneCursor(0);  // in place: restore and redraw
  EXPECT_EQ(UPos, 15);
  PoneCursor(1);
  EXPECT_EQ(UPos, 30);
  // Also proves the order inside the call made in place: a background saved before the restore
  // would contain the cursor and be put back here.
  for (int y = 15; y <= 24; ++y)
    for (int x = 15; x <= 24; ++x)
      ASSERT_EQ(pixel(x, y), before[static_cast<std::size_t>(y * 640 + x)]);
  bool drawn = false;
  for (int y = 30; y <= 39; ++y)
    for (int x = 15; x <= 24; ++x) drawn |= pixel(x, y) == BLANCOG;
  EXPECT_TRUE(drawn);
}

}  // namespace
