// The graphics library as the viewer relies on it.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

#include "platform/dac.h"
#include "platform/graphics/font_tables.h"
#include "tests/graphics/graphics_fixture.h"

namespace {

using graphics_test::page;
using graphics_test::pixel;

// Each test starts in 640 x 480 with 256 colours, both drivers registered and the Complex font
// available, drawing through the still backend.
class Graphics : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(graphics_test::open_graphics(backend)); }
  void TearDown() override {
    closegraph();
    pc::set_backend(nullptr);
  }

  // Rows and columns holding `value`, as [first, last]; -1 when none.
  struct Extent {
    int left = -1, top = -1, right = -1, bottom = -1;
  };
  // Scans row by row from the top, so the first match fixes top and the latest gives bottom, while
  // left and right have to be compared on every row.
  static Extent extent_of(std::uint8_t value) {
    Extent e;
    for (int y = 0; y < pc::kScreenHeight; ++y) {
      for (int x = 0; x < pc::kScreenWidth; ++x) {
        if (pixel(x, y) != value) continue;
        if (e.left < 0 || x < e.left) e.left = x;
        if (e.top < 0) e.top = y;
        e.right = std::max(e.right, x);
        e.bottom = y;
      }
    }
    return e;
  }
  static int count_of(std::uint8_t value) {
    return static_cast<int>(std::count(page(), page() + pc::kPageBytes, value));
  }

  support::StillBackend backend;
};

TEST_F(Graphics, BarAndRectangleIncludeBothCornersInAnyOrder) {
  struct Case {
    int l, t, r, b;
  };
  // One rectangle of 5 columns by 4 rows, given by each pair of opposite corners in both orders.
  const Case cases[] = {{10, 20, 14, 23}, {14, 23, 10, 20}, {14, 20, 10, 23}, {10, 23, 14, 20}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.l << "," << c.t << "," << c.r << "," << c.b);
    setfillstyle(SOLID_FILL, 0);
    bar(0, 0, 639, 479);
    setfillstyle(SOLID_FILL, 7);
    bar(c.l, c.t, c.r, c.b);
    EXPECT_EQ(count_of(7), 5 * 4);
    EXPECT_EQ(pixel(10, 20), 7);
    EXPECT_EQ(pixel(14, 23), 7);

    bar(0, 0, 639, 479);
    setfillstyle(SOLID_FILL, 0);
    bar(0, 0, 639, 479);
    setcolor(9);
    rectangle(c.l, c.t, c.r, c.b);
    // Top and bottom rows of 5, plus 2 pixels on each side between them: 14 in all.
    EXPECT_EQ(count_of(9), 2 * 5 + 2 * 2);
    EXPECT_EQ(pixel(10, 20), 9);
    EXPECT_EQ(pixel(14, 23), 9);
    EXPECT_EQ(pixel(12, 21), 0);
  }
}

TEST_F(Graphics, ColoursAreMaskedToTheMode) {
  // Only the low eight bits count in 256 colours, so 300 becomes 44 and -1 becomes 255.
  putpixel(1, 1, 300);
  putpixel(2, 1, -1);
  EXPECT_EQ(pixel(1, 1), 300 & 255);
  EXPECT_EQ(pixel(2, 1), 255);

  ASSERT_TRUE(graphics_test::open_graphics(backend, true));
  EXPECT_EQ(pc::display_mode(), pc::DisplayMode::vga16);
  // In 16 colours four bits remain: 30 gives 14, and -237 gives 3 because 240 is a multiple of 16.
  putpixel(1, 1, 30);
  putpixel(2, 1, 3 - 240);
  setfillstyle(SOLID_FILL, 255);
  bar(5, 5, 5, 5);
  EXPECT_EQ(pixel(1, 1), 14);
  EXPECT_EQ(pixel(2, 1), 3);
  EXPECT_EQ(pixel(5, 5), 15);
}

TEST_F(Graphics, SetRgbPaletteKeepsSixBits) {
  // Components wrap to six bits instead of being limited: -1 gives 63, 64 gives 0, and 21 stays.
  setrgbpalette(200, -1, 64, 21);
  EXPECT_EQ(pc::dac().entry(200), (pc::Rgb6{63, 0, 21}));
  ASSERT_TRUE(graphics_test::open_graphics(backend, true));
  setrgbpalette(16 + 5, -1, -1, -1);  // 16 colours: colour 21 is colour 5
  EXPECT_EQ(pc::dac().entry(5), (pc::Rgb6{63, 63, 63}));
}

TEST_F(Graphics, VisualPageChoosesWhatShowsWhileDrawingStaysOnPageZero) {
  setvisualpage(1);
  EXPECT_EQ(pc::video().visual_page, 1);
  // Page 1 is the one shown now, yet the pixel must land on page 0 and leave page 1 at zero.
  putpixel(3, 3, 77);
  EXPECT_EQ(pixel(3, 3), 77);
  EXPECT_EQ(pc::video().pages[1][3 * pc::kScreenWidth + 3], 0);
  setvisualpage(2);  // no such page: nothing changes
  EXPECT_EQ(pc::video().visual_page, 1);
  setvisualpage(0);
  EXPECT_EQ(pc::video().visual_page, 0);
}

// ---------------------------------------------------------------------------
// Images.

TEST_F(Graphics, ImageLayoutAndSizes) {
  struct Case {
    int w, h;
    std::size_t bytes;
  };
  // Four header bytes and one byte per pixel: 10 * 10 + 4 = 104, 640 * 12 + 4 = 7684.
  const Case cases[] = {{10, 10, 104}, {640, 12, 7684}, {640, 480, 307204}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    // Neighbouring pixels and rows get different values, so a shifted column or row would show.
    for (int i = 0; i < pc::kPageBytes; ++i) page()[i] = static_cast<std::uint8_t>(i * 7 + i / 640);
    std::vector<std::uint8_t> image(c.bytes + 16, 0xEE);
    getimage(0, 0, c.w - 1, c.h - 1, image.data());
    // The header holds width - 1 and height - 1, each with the low byte first; 639 is stored as 7F
    // 02.
    EXPECT_EQ(image[0] | image[1] << 8, c.w - 1);
    EXPECT_EQ(image[2] | image[3] << 8, c.h - 1);
    EXPECT_EQ(image[4], pixel(0, 0));
    EXPECT_EQ(image[4 + c.w], pixel(0, 1));  // rows top down
    EXPECT_EQ(image[c.bytes - 1], pixel(c.w - 1, c.h - 1));
    EXPECT_EQ(image[c.bytes], 0xEE);  // nothing past the size
  }
}

TEST_F(Graphics, GetImageThenPutImageLeavesTheScreenUnchanged) {
  // 640 leaves 138 when divided by 251, so each row starts at a different value from the one above
  // and a misplaced row is noticed.
  for (int i = 0; i < pc::kPageBytes; ++i) page()[i] = static_cast<std::uint8_t>(i % 251);
  const std::vector<std::uint8_t> before(page(), page() + pc::kPageBytes);
  std::vector<std::uint8_t> image(4 + 640 * 480);
  for (const auto& [l, t, r, b] :
       {std::array{15, 15, 24, 24}, std::array{0, 466, 639, 477}, std::array{0, 0, 639, 479}}) {
    getimage(l, t, r, b, image.data());
    putimage(l, t, image.data(), COPY_PUT);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), page())) << l << "," << t;
  }
}

TEST_F(Graphics, PutImageClipping) {
  // A 10 x 10 image of colour 5 put at various places on a cleared screen.
  std::vector<std::uint8_t> image(104, 5);
  // The first four bytes become the header, 9 and 9 for 10 by 10, and the other hundred stay
  // pixels of colour 5.
  image[0] = 9;
  image[1] = 0;
  image[2] = 9;
  image[3] = 0;
  struct Case {
    int x, y;
    int drawn;  // pixels of colour 5 afterwards
  };
  // An image over the left, top or right edge is not drawn at all; only the bottom is cut, so y =
  // 475 keeps rows 475 to 479, 50 pixels. At INT_MAX, adding the width would overflow an int.
  const Case cases[] = {
      {0, 0, 100},  {630, 470, 100},  // fits exactly
      {-1, 0, 0},   {0, -1, 0},       // left or top edge off screen
      {631, 0, 0},                    // right edge past 639
      {0, 475, 50}, {0, 479, 10},     // rows past 479 dropped
      {0, 480, 0},  {INT_MIN, 5, 0}, {5, INT_MAX, 0}, {INT_MAX, 5, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.x << "," << c.y);
    std::fill(page(), page() + pc::kPageBytes, 0);
    putimage(c.x, c.y, image.data(), COPY_PUT);
    EXPECT_EQ(count_of(5), c.drawn);
  }
}

TEST_F(Graphics, PutImageOperations) {
  const std::uint8_t image[5] = {0, 0, 0, 0, 0x0C};  // one pixel, value 1100b
  struct Case {
    int op;
    std::uint8_t screen, result;
  };
  // With 1010b on the screen and 1100b in the image, XOR gives 0110b, OR 1110b and AND 1000b; NOT
  // stores the inverted image byte, F3h.
  const Case cases[] = {{COPY_PUT, 0x0A, 0x0C},
                        {XOR_PUT, 0x0A, 0x06},
                        {OR_PUT, 0x0A, 0x0E},
                        {AND_PUT, 0x0A, 0x08},
                        {NOT_PUT, 0x0A, 0xF3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.op);
    putpixel(7, 7, c.screen);
    putimage(7, 7, image, c.op);
    EXPECT_EQ(pixel(7, 7), c.result);
  }
}

TEST_F(Graphics, GetImageOfAnAreaPartlyOffScreenKeepsTheVisiblePart) {
  std::fill(page(), page() + pc::kPageBytes, 3);
  std::vector<std::uint8_t> image(4 + 640 * 480 + 64, 0xEE);
  // Cut at 639 and 479, the area is 10 by 10, so the header says 9 and 9 and exactly 100 pixels
  // follow.
  getimage(630, 470, 700, 900, image.data());
  EXPECT_EQ(image[0] | image[1] << 8, 9);
  EXPECT_EQ(image[2] | image[3] << 8, 9);
  EXPECT_EQ(image[4 + 99], 3);
  EXPECT_EQ(image[4 + 100], 0xEE);
  image.assign(image.size(), 0xEE);
  getimage(-5000, -5000, -1, -1, image.data());  // wholly off screen: nothing stored
  EXPECT_EQ(image[0], 0xEE);
  // Right minus left does not fit in an int here, so the edges have to be brought onto the screen
  // before any size is worked out.
  getimage(INT_MIN, INT_MIN, INT_MAX, INT_MAX, image.data());
  EXPECT_EQ(image[0] | image[1] << 8, 639);
  EXPECT_EQ(image[4 + 640 * 480], 0xEE);
}

// ---------------------------------------------------------------------------
// Nothing outside video memory, whatever the arguments.

TEST_F(Graphics, DrawingFarOutsideWritesNothing) {
  std::fill(page(), page() + pc::kPageBytes, 1);
  setcolor(2);
  setfillstyle(SOLID_FILL, 2);
  const int far[] = {INT_MIN, -100000, 100000, INT_MAX};
  for (int a : far) {
    for (int b : far) {
      putpixel(a, b, 2);
      bar(a, b, a, b);
      // Halving keeps every corner on the same side, far off the screen: -100000 gives -50000. No
      // edge can cross the page.
      rectangle(a, b, a / 2, b / 2);
      for (int font : {DEFAULT_FONT, COMPLEX_FONT}) {
        settextstyle(font, HORIZ_DIR, 10);
        outtextxy(a, b, "Mg\xDB\xB2");
        settextjustify(CENTER_TEXT, TOP_TEXT);
        outtextxy(a, b, "Mg\xDB\xB2");
        settextjustify(LEFT_TEXT, TOP_TEXT);
      }
    }
  }
  // Absurd sizes and a null text draw nothing.
  settextstyle(COMPLEX_FONT, HORIZ_DIR, 0);
  for (const auto& [mx, dx] :
       {std::pair{INT_MAX, 1}, std::pair{1, 0}, std::pair{-1, 2}, std::pair{0, 1}}) {
    setusercharsize(mx, dx, mx, dx);
    outtextxy(320, 240, "Hello");
  }
  outtextxy(320, 240, nullptr);
  EXPECT_EQ(count_of(1), pc::kPageBytes);
  // Partly visible shapes are cut at the edges.
  bar(-10, -10, 0, 0);
  rectangle(-5, 478, 650, 600);
  // The bar leaves only pixel (0, 0); of the rectangle only the top edge, row 478, is visible,
  // across all 640 columns.
  EXPECT_EQ(count_of(2), 1 + 640);
}

// ---------------------------------------------------------------------------
// Text.

TEST_F(Graphics, BitmapGlyphBits) {
  // Code page 437 shapes: the full block, the smiley's top row, 'A' and
  // the upper half block.
  struct Case {
    unsigned char code;
    std::uint8_t rows[8];
  };
  const Case cases[] = {
      {0xDB, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
      {0x01, {0x7E, 0x81, 0xA5, 0x81, 0xBD, 0x99, 0x81, 0x7E}},
      {0xDF, {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.code));
    EXPECT_EQ(std::memcmp(gfx::kBitmapFont[c.code], c.rows, 8), 0);
  }
  // Drawn: most significant bit on the left, size 2 doubles each bit.
  std::fill(page(), page() + pc::kPageBytes, 0);
  setcolor(4);
  settextstyle(DEFAULT_FONT, HORIZ_DIR, 2);
  settextjustify(LEFT_TEXT, TOP_TEXT);
  outtextxy(100, 50, "\x01");
  EXPECT_EQ(pixel(100, 50), 0);  // 0x7E: leftmost bit clear
  EXPECT_EQ(pixel(102, 50), 4);
  EXPECT_EQ(pixel(103, 51), 4);
  EXPECT_EQ(pixel(100, 52), 4);  // 0x81
  // The set bits per row, top to bottom, add up to 32; each becomes a 2 x 2 block, so 128 pixels.
  EXPECT_EQ(count_of(4), 4 * (6 + 2 + 4 + 2 + 6 + 4 + 2 + 6));
}

TEST_F(Graphics, TextPlacementLeftTopAndCentred) {
  struct Case {
    int font, size, horizontal;
    int x;
    int left;  // first column of the ink box expected, or -1: centred on x
  };
  const Case cases[] = {
      {DEFAULT_FONT, 0, LEFT_TEXT, 24, 24},
      {DEFAULT_FONT, 8, LEFT_TEXT, 0, 0},
      {DEFAULT_FONT, 1, CENTER_TEXT, 320, -1},
      {COMPLEX_FONT, 3, CENTER_TEXT, 320, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.font << "/" << c.size << "/" << c.horizontal);
    std::fill(page(), page() + pc::kPageBytes, 0);
    setcolor(6);
    settextstyle(c.font, HORIZ_DIR, c.size);
    settextjustify(c.horizontal, TOP_TEXT);
    // Full blocks fill their cells, so the ink box is the text box; HIH is symmetrical and stays
    // above the baseline.
    outtextxy(c.x, 40, c.font == DEFAULT_FONT ? "\xDB\xDB\xDB" : "HIH");
    const Extent e = extent_of(6);
    EXPECT_EQ(e.top, 40);  // vertical 2: y is the top (of the capitals)
    if (c.left >= 0) {
      EXPECT_EQ(e.left, c.left);
    } else {
      // Compares twice the middle with twice x, which avoids halves: up to 1.5 pixels off centre
      // is accepted.
      EXPECT_LE(std::abs((e.left + e.right) - 2 * c.x), 3);
    }
    if (c.font == DEFAULT_FONT) {
      const int n = std::max(c.size, 1);
      EXPECT_EQ(e.right - e.left + 1, 3 * 8 * n);
      EXPECT_EQ(e.bottom - e.top + 1, 8 * n);
    }
  }
}

TEST_F(Graphics, StrokedHeights) {
  struct Case {
    int size, mult, div;
    int capital, descender;  // pixels above and below the baseline
  };
  // Size 4 is the reference, 28 up and 7 down. Size 0 takes the ratio, so 1/2 gives 14 and 3.5
  // rounded to 4; size 3 is three quarters, 21 and 5.25 rounded to 5. The other sizes ignore the
  // ratio, or 1/1 would give 28 for size 10 instead of 112.
  const Case cases[] = {{4, 1, 1, 28, 7}, {0, 1, 2, 14, 4}, {3, 1, 1, 21, 5}, {10, 1, 1, 112, 28}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    settextstyle(COMPLEX_FONT, HORIZ_DIR, c.size);
    setusercharsize(c.mult, c.div, c.mult, c.div);
    settextjustify(LEFT_TEXT, TOP_TEXT);
    std::fill(page(), page() + pc::kPageBytes, 0);
    setcolor(8);
    outtextxy(10, 100, "H");
    const Extent h = extent_of(8);
    EXPECT_EQ(h.top, 100);
    EXPECT_EQ(h.bottom - h.top, c.capital);
    std::fill(page(), page() + pc::kPageBytes, 0);
    outtextxy(10, 100, "p");
    // The foot of H is the baseline, so the difference is how far p hangs below it.
    EXPECT_EQ(extent_of(8).bottom - h.bottom, c.descender);
  }
}

TEST_F(Graphics, ComplexFontNeedsRegistering) {
  EXPECT_EQ(registerfarbgifont(nullptr), grInvalidFont);
  char bogus[16] = "not a font";
  EXPECT_EQ(registerfarbgifont(bogus), grInvalidFont);
  EXPECT_EQ(registerfarbgifont(complex_font_far), COMPLEX_FONT);
  graphresult();
}

TEST_F(Graphics, SetGraphModeRestoresDefaults) {
  // The settings move away from their defaults first, so that the checks after setgraphmode can
  // tell a reset from a value left alone.
  setcolor(3);
  setfillstyle(SOLID_FILL, 4);
  settextstyle(COMPLEX_FONT, HORIZ_DIR, 7);
  settextjustify(CENTER_TEXT, BOTTOM_TEXT);
  setusercharsize(1, 2, 1, 2);
  putpixel(5, 5, 9);
  setgraphmode(2);
  EXPECT_EQ(graphresult(), grOk);
  EXPECT_EQ(pixel(5, 5), 0);  // cleared
  bar(0, 0, 0, 0);
  EXPECT_EQ(pixel(0, 0), 255);  // fill back to the last colour
  outtextxy(0, 0, "\xDB");
  EXPECT_EQ(extent_of(255).right, 7);  // 8x8 font, size 1, left/top, white
  EXPECT_EQ(extent_of(255).bottom, 7);
}

// ---------------------------------------------------------------------------
// The driver list, without the fixture's set-up.

class DriverList : public ::testing::Test {
 protected:
  // Installs no driver, unlike Graphics: the tests build the list themselves and so decide its
  // order.
  void SetUp() override {
    pc::set_backend(&backend);
    pc::power_on();
  }
  void TearDown() override {
    closegraph();
    pc::set_backend(nullptr);
  }
  support::StillBackend backend;
};

// The detectors called, by colour count, in order of call. Both give the same answer_mode, so this
// log is what tells them apart.
std::vector<int> asked;
int detect_256() {
  asked.push_back(256);
  return graphics_test::answer_mode;
}
int detect_16() {
  asked.push_back(16);
  return graphics_test::answer_mode;
}

// The viewer's start-up: 256 colours, then the 16-colour path.
TEST_F(DriverList, DetectionOrderAndTheSixteenColourPath) {
  struct Case {
    bool fail_256, fail_all, second_path;
    int answer;
    pc::DisplayMode mode;
    int result;
  };
  const Case cases[] = {
      {false, false, false, 2, pc::DisplayMode::vga256, grOk},      // 256 colours
      {false, false, true, 3, pc::DisplayMode::vga16, grOk},        // switch B after success
      {true, false, true, 3, pc::DisplayMode::vga16, grOk},         // 256 colours failed
      {true, true, true, 3, pc::DisplayMode::text, grNoInitGraph},  // nothing at all
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.fail_256 << c.fail_all << c.second_path);
    // Closes the mode the previous case left on and reads away any error, which would otherwise be
    // taken for this case's result.
    closegraph();
    graphresult();
    backend.fail_256 = c.fail_256;
    backend.fail_all = c.fail_all;
    asked.clear();
    const int d256 = installuserdriver("svga256", detect_256);
    EXPECT_GE(d256, 10);
    registerfarbgidriver(SVGA256_driver_far);
    graphics_test::answer_mode = 2;
    int gd = DETECT, gm = 0;
    initgraph(&gd, &gm, "");
    const int first = graphresult();
    EXPECT_EQ(first == grOk, !c.fail_256);
    if (first == grOk) {
      // initgraph replaces DETECT with the number of the driver chosen, and gm with the detector's
      // answer.
      EXPECT_EQ(gd, d256);
      EXPECT_EQ(gm, 2);
    }
    if (c.second_path) {
      graphics_test::answer_mode = 3;
      gd = DETECT;
      gm = 3;
      const int d16 = installuserdriver("svga16", detect_16);
      EXPECT_EQ(d16, d256 + 1);
      // Refused while the 256-colour mode is on.
      EXPECT_EQ(registerfarbgidriver(SVGA16_driver_far) < 0, first == grOk);
      asked.clear();
      initgraph(&gd, &gm, "");
      // Both detectors are asked even though the first already gave an answer of 0 or more.
      EXPECT_EQ(asked, (std::vector<int>{256, 16}));  // installation order
      // Without an open mode this reports grNoInitGraph, and that replaces the error initgraph
      // left; the last case expects it.
      setgraphmode(2);
    }
    EXPECT_EQ(graphresult(), c.result);
    EXPECT_EQ(graphresult(), grOk);  // reading resets
    EXPECT_EQ(pc::display_mode(), c.mode);
  }
}

TEST_F(DriverList, FirstNonNegativeAnswerWins) {
  // A negative answer declines the driver; when every one declines, initgraph fails and the text
  // mode stays.
  graphics_test::answer_mode = -1;
  installuserdriver("svga256", detect_256);
  const int d16 = installuserdriver("svga16", detect_16);
  int gd = DETECT, gm = 0;
  initgraph(&gd, &gm, "");
  EXPECT_EQ(graphresult(), grNotDetected);
  EXPECT_EQ(pc::display_mode(), pc::DisplayMode::text);

  graphics_test::answer_mode = 2;  // both answer: the first installed wins
  gd = DETECT;
  initgraph(&gd, &gm, "");
  EXPECT_EQ(graphresult(), grOk);
  // Numbers follow the order of installation, so d16 - 1 is the svga256 driver.
  EXPECT_EQ(gd, d16 - 1);
  EXPECT_EQ(pc::display_mode(), pc::DisplayMode::vga256);
}

TEST_F(DriverList, RegistrationRules) {
  EXPECT_EQ(installuserdriver(nullptr, detect_256), grInvalidDriver);
  const int d = installuserdriver("svga256", detect_256);
  EXPECT_EQ(installuserdriver("SVGA256", detect_256), d);  // names are not case sensitive
  EXPECT_EQ(registerfarbgidriver(SVGA256_driver_far), d);
  EXPECT_EQ(registerfarbgidriver(nullptr), grInvalidDriver);
  // Carries a driver's name but is not a driver, so the name alone does not get it accepted.
  unsigned char bogus[] = "DRV svga256";
  EXPECT_EQ(registerfarbgidriver(bogus), grInvalidDriver);
  EXPECT_EQ(graphresult(), grInvalidDriver);
  EXPECT_EQ(graphresult(), grOk);

  graphics_test::answer_mode = 2;
  int gd = DETECT, gm = 0;
  initgraph(&gd, &gm, "");
  ASSERT_EQ(graphresult(), grOk);
  // The same driver was accepted before; it is refused now only because a graphics mode is on, and
  // closegraph below lifts that.
  EXPECT_EQ(registerfarbgidriver(SVGA256_driver_far), grError);
  EXPECT_EQ(graphresult(), grError);
  setgraphmode(3);  // 800 x 600 is more than the screen
  EXPECT_EQ(graphresult(), grInvalidMode);
  closegraph();
  EXPECT_EQ(registerfarbgidriver(SVGA256_driver_far), d);
  setgraphmode(2);
  EXPECT_EQ(graphresult(), grNoInitGraph);
}

}  // namespace
