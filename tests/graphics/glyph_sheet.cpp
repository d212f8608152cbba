// Draws every glyph of both fonts, each size of the Complex font, the
// justifications and the viewer's caption and title looks into one PNG, to be
// looked at: glyph_sheet OUT.png
#include <array>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/dac.h"
#include "platform/png_encoder.h"
#include "tests/graphics/graphics_fixture.h"

namespace {

// Palette: a grey ramp in 0..191 and the interface colours at 193..199.
constexpr int kNegroG = 193, kBlancoG = 194, kAzul = 197, kNegro = 199, kGuide = 195;

// The ramp stays within the DAC's six bits: entry 191 gets 20 + 191 / 6 = 51 for red and green and
// 53 for blue. Entry 192 is not set here.
void set_palette() {
  for (int i = 0; i < 192; ++i) setrgbpalette(i, 20 + i / 6, 20 + i / 6, 22 + i / 6);
  const int slots[7][3] = {{10, 10, 10}, {53, 53, 53}, {63, 0, 0}, {10, 58, 10},
                           {0, 0, 63},   {63, 63, 0},  {0, 0, 0}};
  // The rows fill 193 to 199 in order, so row 2, the red, is kGuide and row 6, the black, is
  // kNegro.
  for (int i = 0; i < 7; ++i) setrgbpalette(193 + i, slots[i][0], slots[i][1], slots[i][2]);
  setrgbpalette(255, 63, 63, 63);
}

void clear(int colour) {
  setfillstyle(SOLID_FILL, colour);
  bar(0, 0, 639, 479);
}

// Also leaves the 8x8 font, left/top justification and kNegro in force; bitmap_screen relies on
// that justification for all its text.
void label(int x, int y, const char* text) {
  settextstyle(DEFAULT_FONT, HORIZ_DIR, 1);
  settextjustify(LEFT_TEXT, TOP_TEXT);
  setcolor(kNegro);
  outtextxy(x, y, text);
}

// The Spanish test line, as code page 437 bytes.
const char kSpanish[] =
    "\xA8Qu\x82 a\xA4o? Se\xA4"
    "al, ping\x81ino, canci\xA2n";

void bitmap_screen() {
  clear(255);
  label(4, 4, "Font 0, all 256 glyphs at size 2; sizes 1, 3, 8 below");
  settextstyle(DEFAULT_FONT, HORIZ_DIR, 2);
  setcolor(kNegro);
  for (int c = 0; c < 256; ++c) {
    // Code 0 would end the string, so a space stands in for it.
    const char s[2] = {static_cast<char>(c == 0 ? ' ' : c), '\0'};
    outtextxy(8 + (c % 32) * 19, 20 + (c / 32) * 19, s);
  }
  settextstyle(DEFAULT_FONT, HORIZ_DIR, 1);
  outtextxy(8, 180, kSpanish);
  settextstyle(DEFAULT_FONT, HORIZ_DIR, 3);
  outtextxy(8, 196, kSpanish);
  setcolor(kAzul);
  settextstyle(DEFAULT_FONT, HORIZ_DIR, 8);
  outtextxy(0, 230, "Bancame");
  outtextxy(0, 280, "un");
  outtextxy(0, 330, "cacho...");
}

// Shows the codes first to last inclusive, sixteen to a row. Eight rows fit: the eighth would
// start at 24 + 7 * 56 = 416 and its descenders end near 451.
void complex_screen(int first, int last) {
  clear(255);
  char title[64];
  std::snprintf(title, sizeof title, "Font 8 at size 4, codes %02Xh to %02Xh", first, last);
  label(4, 4, title);
  for (int c = first; c <= last; ++c) {
    const int i = c - first;
    const int x = 20 + (i % 16) * 38, y = 24 + (i / 16) * 56;
    setfillstyle(SOLID_FILL, 150);
    // Capitals at size 4 reach 28 pixels from top to baseline, hence y + 28. The line is drawn
    // first so that the glyph lies over it.
    bar(x - 18, y + 28, x + 18, y + 28);  // baseline
    settextstyle(COMPLEX_FONT, HORIZ_DIR, 4);
    settextjustify(CENTER_TEXT, TOP_TEXT);
    setcolor(kNegro);
    const char s[2] = {static_cast<char>(c), '\0'};
    outtextxy(x, y, s);
  }
}

void sizes_screen() {
  clear(255);
  label(4, 4, "Font 8 sizes 1 to 10, left/top at the red marks");
  static constexpr int kRatio[] = {60, 67, 75, 100, 133, 167, 200};  // percent of size 4
  int y = 20;
  for (int size = 1; size <= 7; ++size) {
    settextstyle(COMPLEX_FONT, HORIZ_DIR, size);
    settextjustify(LEFT_TEXT, TOP_TEXT);
    setcolor(kNegro);
    outtextxy(12, y, "Hxg \x90\xA5 \xA8Qu\x82?");
    putpixel(10, y, kGuide);
    // The step follows the height of the size just drawn: 14 + 45 * 60 / 100 = 41 after size 1, 59
    // after size 4. Size 7 then starts at y = 373 and its step ends at 477, inside the 480 rows.
    y += 14 + 45 * kRatio[size - 1] / 100;
  }
  // These sizes are too tall to go below the others, so a single letter of each stands to the
  // right, with its mark two pixels left of the text position.
  for (int size = 8; size <= 10; ++size) {
    settextstyle(COMPLEX_FONT, HORIZ_DIR, size);
    setcolor(kNegro);
    const int x = size == 8 ? 330 : (size == 9 ? 420 : 520);
    outtextxy(x, 16, "H");
    putpixel(x - 2, 16, kGuide);
  }
}

void justification_screen() {
  clear(255);
  label(4, 4, "Justification around the red guides");
  setfillstyle(SOLID_FILL, kGuide);
  bar(320, 300, 320, 470);
  bar(10, 420, 630, 420);
  settextstyle(COMPLEX_FONT, HORIZ_DIR, 3);
  setcolor(kNegro);
  const int horizontal[] = {LEFT_TEXT, CENTER_TEXT, RIGHT_TEXT};
  for (int i = 0; i < 3; ++i) {
    settextjustify(horizontal[i], TOP_TEXT);
    outtextxy(320, 300 + i * 30, i == 0 ? "left" : (i == 1 ? "centred" : "right"));
  }
  const int vertical[] = {TOP_TEXT, VCENTER_TEXT, BOTTOM_TEXT};
  for (int i = 0; i < 3; ++i) {
    settextjustify(LEFT_TEXT, vertical[i]);
    outtextxy(20 + i * 100, 420, i == 0 ? "Top" : (i == 1 ? "Mid" : "Bottom"));
  }
  settextstyle(DEFAULT_FONT, HORIZ_DIR, 2);
  settextjustify(CENTER_TEXT, VCENTER_TEXT);
  outtextxy(500, 420, "8x8 mid");
}

// The viewer's looks: embossed captions on a plasma-like ground, a title.
void viewer_screen() {
  for (int y = 0; y < 480; ++y) {
    // The remainder by 192 keeps the ground within the grey ramp, clear of the interface colours
    // from 193 up.
    for (int x = 0; x < 640; ++x) putpixel(x, y, ((x / 3 + y / 2) ^ (x / 7)) % 192);
  }
  const char* captions[] = {kSpanish, "EDITORIAL", "\xA1Noticias de \xA0\x82\xA1\xA2\xA3!",
                            "M\xA3sica y cr\x82"
                            "ditos",
                            "\x80\x8E\x8F\x90\x92\x99\x9A\xA5 \x91\x98\x87"};
  settextjustify(LEFT_TEXT, TOP_TEXT);
  for (int i = 0; i < 5; ++i) {
    const int x = 30, y = 15 * i + 10;
    // The ratio of setusercharsize counts only at size 0; 1/2 makes the capitals 14 pixels high,
    // which fits the 15-pixel rows.
    settextstyle(COMPLEX_FONT, HORIZ_DIR, 0);
    setusercharsize(1, 2, 1, 2);
    setcolor(kNegroG);
    // Dark, blue and light copies, each one pixel further right and down, give the embossed look;
    // the light one must come last to lie on top.
    outtextxy(x - 2, y - 2, captions[i]);
    setcolor(kAzul);
    outtextxy(x - 1, y - 1, captions[i]);
    setcolor(kBlancoG);
    outtextxy(x, y, captions[i]);
    settextstyle(DEFAULT_FONT, HORIZ_DIR, 0);
  }
  setcolor(kBlancoG);
  settextjustify(LEFT_TEXT, TOP_TEXT);
  outtextxy(15, 15, ">");
  // The section title, centred with its shadow.
  setfillstyle(SOLID_FILL, kBlancoG);
  bar(0, 120, 639, 479);
  setcolor(30);
  settextstyle(COMPLEX_FONT, HORIZ_DIR, 3);
  settextjustify(CENTER_TEXT, TOP_TEXT);
  outtextxy(318, 134, kSpanish);
  setcolor(kNegroG);
  outtextxy(320, 133, kSpanish);
  settextstyle(COMPLEX_FONT, HORIZ_DIR, 0);
  setusercharsize(1, 2, 1, 2);
  settextjustify(LEFT_TEXT, TOP_TEXT);
  outtextxy(30, 180, kSpanish);
  settextstyle(COMPLEX_FONT, HORIZ_DIR, 3);
  // The literal is split after \xA1 because a hex escape takes every hex digit that follows, and C
  // and a are hex digits.
  outtextxy(30, 210,
            "\xA1"
            "Ca\xA4\xA2n! \xE0\xE1\xE2\xE3\xE4\xE5\xE6\xE7\xE8\xE9\xEA\xEB\xEC\xED\xEE\xEF");
  outtextxy(30, 250,
            "\xF0\xF1\xF2\xF3\xF4\xF5\xF6\xF7\xF8\xF9\xFA\xFB\xFC\xFD\xFE \xAB\xAC\xAE\xAF "
            "\x9B\x9C\x9D\x9E\x9F");
  outtextxy(30, 290, "\xC9\xCD\xCB\xCD\xBB \xDA\xC4\xC2\xC4\xBF \xB0\xB1\xB2\xDB\xDC\xDD\xDE\xDF");
  outtextxy(30, 322, "\xC8\xCD\xCA\xCD\xBC \xC0\xC4\xC1\xC4\xD9 \xA6\xA7\xA9\xAA");
  settextstyle(DEFAULT_FONT, HORIZ_DIR, 1);
  setcolor(kNegro);
  outtextxy(24, 360, "Article text in the 8x8 font: \xA8Qu\x82 a\xA4o? \xB0\xB1\xB2 \xC9\xCD\xBB");
}

// False, having said why, when the file cannot be written.
bool write_png(const std::string& path, const std::vector<std::uint8_t>& pixels, int height) {
  std::array<pc::png::Rgb, 256> colours;
  for (int i = 0; i < 256; ++i) {
    const pc::Rgb6& c = pc::dac().entry(i);
    // Scales six bits to eight: 0 stays 0, 53 becomes 214 and 63 becomes 255.
    colours[static_cast<std::size_t>(i)] = {static_cast<std::uint8_t>(c.r * 255 / 63),
                                            static_cast<std::uint8_t>(c.g * 255 / 63),
                                            static_cast<std::uint8_t>(c.b * 255 / 63)};
  }
  std::string error;
  if (pc::png::write(path, pc::png::indexed(pc::kScreenWidth, height, pixels, colours), error)) {
    return true;
  }
  std::cerr << "glyph_sheet: " << error << '\n';
  return false;
}

}  // namespace

int main(int argc, char* argv[]) {
  const bool split = argc == 3 && std::strcmp(argv[2], "--screens") == 0;
  if ((argc != 2 && !split) || std::strcmp(argv[1], "--help") == 0) {
    std::cout << "usage: glyph_sheet OUT.png [--screens]\n"
                 "Draws both fonts and the viewer's text looks into a PNG to look at;\n"
                 "with --screens also each screen into OUT.png-N.png.\n";
    return argc == 2 ? 0 : 2;
  }
  support::StillBackend backend;
  // The machine's way out must not meet the backend after main has let it go.
  struct Unset {
    // unset is declared after backend, so it is destroyed first, on each return from here on.
    ~Unset() { pc::set_backend(nullptr); }
  } unset;
  if (!graphics_test::open_graphics(backend)) {
    std::cerr << "glyph_sheet: graphics did not open\n";
    return 1;
  }
  set_palette();
  std::vector<std::uint8_t> sheet;
  bool written = true;
  // Appends the current page below those already kept, so it must run after each screen and before
  // the next one clears it. With --screens the number is counted after the append, so the first
  // file ends in -1.png.
  auto keep = [&] {
    const std::uint8_t* p = graphics_test::page();
    sheet.insert(sheet.end(), p, p + pc::kPageBytes);
    if (split) {
      const std::string name =
          std::string(argv[1]) + "-" + std::to_string(sheet.size() / pc::kPageBytes) + ".png";
      // write_png stands left of && so that it still runs after an earlier failure, which is kept.
      written =
          write_png(name, std::vector<std::uint8_t>(p, p + pc::kPageBytes), pc::kScreenHeight) &&
          written;
    }
  };
  bitmap_screen();
  keep();
  complex_screen(0x20, 0x8F);
  keep();
  complex_screen(0x90, 0xFE);
  keep();
  sizes_screen();
  keep();
  justification_screen();
  keep();
  viewer_screen();
  keep();
  // One byte per pixel, so bytes over width is the height: six screens of 480 rows make 2880.
  written = write_png(argv[1], sheet, static_cast<int>(sheet.size() / pc::kScreenWidth)) && written;
  return written ? 0 : 1;
}
