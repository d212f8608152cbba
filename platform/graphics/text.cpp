// Text: the 8x8 bitmap font and the Complex stroked font, their sizes and
// justification.
#include <cstring>
#include <numeric>

#include "platform/fonts.h"
#include "platform/graphics.h"
#include "platform/graphics/font_tables.h"
#include "platform/graphics/library_state.h"
#include "platform/machine.h"

// The Complex font image: a signature and the font's name.
unsigned char complex_font_far[] =
    "QVFNT\x1A"
    "COMPLEX";

namespace {

// The array ends in a zero byte that is not part of the signature, hence the "- 1" where it is
// compared: six bytes count.
constexpr char kFontSignature[] = "QVFNT\x1A";
constexpr int kMaxCharSize = 10;
constexpr int kLastFontNumber = 10;
// Beyond this many times the design size a text is taken as nothing to draw.
constexpr long long kMaxScale = 64;

struct Ratio {
  long long num, den;
};

// Rounds num / den to the nearest integer, halves upwards; den > 0.
long long div_round(long long num, long long den) {
  // Adds a half and takes the floor. Since C++ division cuts towards zero, a negative remainder
  // needs one less: -5/3 gives twice = -7, q = -1 with remainder -1, so -2. For -7/2 the remainder
  // is 0 and the half goes up to -3.
  const long long twice = 2 * num + den;
  const long long q = twice / (2 * den);
  return (twice % (2 * den) < 0) ? q - 1 : q;
}

// Keeps the later products small without changing the value. stroke_scale calls it after sensible
// has ruled out zeros, so the divisor is never 0.
Ratio reduced(long long num, long long den) {
  const long long g = std::gcd(num, den);
  return {num / g, den / g};
}

// Compares by multiplying, which avoids both a division by zero and a rounded quotient: 128/2
// passes, 129/2 does not.
bool sensible(Ratio r) {
  return r.num > 0 && r.den > 0 && r.num <= kMaxScale * r.den;
}

long long text_length(const char* text) {
  return static_cast<long long>(std::strlen(text));
}

void bitmap_text(long long x, long long y, const char* text, std::uint8_t value) {
  const gfx::TextState& t = gfx::state().text;
  // Size 0 selects the user's ratios for the stroked font only; here it counts as 1.
  const long long n = t.size == 0 ? 1 : t.size;
  const long long cell = 8 * n;
  const long long width = cell * text_length(text);
  if (t.horizontal == CENTER_TEXT) x -= width / 2;
  if (t.horizontal == RIGHT_TEXT) x -= width;
  if (t.vertical == VCENTER_TEXT) y -= cell / 2;
  // With bottom alignment y is the last row of the cell: at size 1 and y = 100 the rows are 93 to
  // 100.
  if (t.vertical == BOTTOM_TEXT) y -= cell - 1;
  if (y >= pc::kScreenHeight || y + cell <= 0) return;
  for (const char* c = text; *c != '\0'; ++c, x += cell) {
    // A character off either side is skipped, but the loop still advances x, so the rest keep
    // their places.
    if (x >= pc::kScreenWidth || x + cell <= 0) continue;
    const std::uint8_t* rows = gfx::kBitmapFont[static_cast<unsigned char>(*c)];
    for (long long row = 0; row < 8; ++row) {
      for (long long col = 0; col < 8; ++col) {
        if ((rows[row] & (0x80 >> col)) == 0) continue;
        const long long px = x + col * n, py = y + row * n;
        gfx::fill_rect(px, py, px + n - 1, py + n - 1, value);
      }
    }
  }
}

// Design units above the baseline scale by 4/3 of the size, those below by
// the size itself, so that at size 4 capitals are 28 pixels and descenders 7.
struct StrokeScale {
  Ratio x, up, down;
  long long across(long long hu) const { return div_round(hu * x.num, x.den); }
  long long vertical(long long hu) const {
    return hu < 0 ? div_round(hu * up.num, up.den) : div_round(hu * down.num, down.den);
  }
};

// Returns false without filling out when a ratio is unusable, and the caller must then draw
// nothing. Size 4 has the ratio 1/1, which gives 2/3 above the baseline (42 becomes 28) and 1/2
// below it (14 becomes 7).
bool stroke_scale(StrokeScale& out) {
  static constexpr Ratio kSizes[kMaxCharSize] = {{3, 5}, {2, 3}, {3, 4}, {1, 1}, {4, 3},
                                                 {5, 3}, {2, 1}, {5, 2}, {3, 1}, {4, 1}};
  const gfx::TextState& t = gfx::state().text;
  Ratio sx = {t.mult_x, t.div_x}, sy = {t.mult_y, t.div_y};
  // settextstyle holds the size within 0 to 10, which keeps this index inside the table.
  if (t.size != 0) sx = sy = kSizes[t.size - 1];
  if (!sensible(sx) || !sensible(sy)) return false;
  // Half design units: 4/3 * 1/2 = 2/3, and 1/2 below the baseline.
  out.x = reduced(2 * sx.num, 3 * sx.den);
  out.up = reduced(2 * sy.num, 3 * sy.den);
  out.down = reduced(sy.num, 2 * sy.den);
  return true;
}

const gfx::StrokeGlyph* stroke_glyph(unsigned char c) {
  const int index = c - gfx::kFirstStrokeCode;
  if (index < 0 || index >= gfx::kStrokeGlyphCount) return nullptr;
  return &gfx::kComplexGlyphs[index];
}

void stroked_text(long long x, long long y, const char* text, std::uint8_t value) {
  StrokeScale s;
  if (!stroke_scale(s)) return;
  const gfx::TextState& t = gfx::state().text;
  long long advance = 0;
  for (const char* c = text; *c != '\0'; ++c) {
    // Codes without a glyph, those below 20h and FFh, add no width. The drawing loop skips the
    // same ones, so the measured width and the drawn text agree.
    if (const gfx::StrokeGlyph* g = stroke_glyph(static_cast<unsigned char>(*c)))
      advance += g->width;
  }
  const long long width = s.across(advance);
  const long long cap = -s.vertical(-gfx::kCapitalHeight);
  const long long descender = s.vertical(gfx::kDescenderDepth);
  if (t.horizontal == CENTER_TEXT) x -= width / 2;
  if (t.horizontal == RIGHT_TEXT) x -= width;
  // At size 4 cap is 28 and descender 7. For y = 100 the baseline is 128 with top alignment, 110
  // when centred and 93 with bottom alignment, where descenders end at 100.
  long long baseline = y + cap;
  if (t.vertical == VCENTER_TEXT) baseline = y + (cap - descender) / 2;
  if (t.vertical == BOTTOM_TEXT) baseline = y - descender;
  long long pen = 0;  // half units from the text's left edge
  for (const char* c = text; *c != '\0'; ++c) {
    const gfx::StrokeGlyph* g = stroke_glyph(static_cast<unsigned char>(*c));
    if (g == nullptr) continue;
    bool down = false;
    long long px = 0, py = 0;
    for (unsigned i = 0; i < g->count; ++i) {
      const gfx::StrokePoint& p = gfx::kComplexPoints[g->first + i];
      if (p.x == gfx::kPenUp) {
        down = false;
        continue;
      }
      // The pen position and the point are added in half units and scaled together, so rounding
      // errors do not pile up along the text.
      const long long qx = x + s.across(pen + p.x), qy = baseline + s.vertical(p.y);
      if (down) {
        gfx::draw_line(px, py, qx, qy, value);
      } else {
        // Plotting the first point of a stroke makes a stroke of a single point visible.
        gfx::plot(qx, qy, value);
      }
      px = qx;
      py = qy;
      down = true;
    }
    pen += g->width;
  }
}

}  // namespace

int registerfarbgifont(void* font) {
  pc::interrupt_point();
  // Reads six bytes from font, so the image must be at least that long. What follows the signature
  // is not examined.
  if (font == nullptr || std::memcmp(font, kFontSignature, sizeof kFontSignature - 1) != 0) {
    gfx::state().result = grInvalidFont;
    return grInvalidFont;
  }
  gfx::state().complex_registered = true;
  return COMPLEX_FONT;
}

// Sizes past 10 are taken as 10, below 0 as 0. Only horizontal text is drawn;
// another direction is kept but draws horizontally. The Complex font needs
// registering first; without it the 8x8 font stands in.
void settextstyle(int font, int direction, int charsize) {
  pc::interrupt_point();
  gfx::TextState& t = gfx::state().text;
  t.direction = direction;
  t.size = charsize < 0 ? 0 : (charsize > kMaxCharSize ? kMaxCharSize : charsize);
  if (font == DEFAULT_FONT || (font == COMPLEX_FONT && gfx::state().complex_registered)) {
    t.font = font;
  } else {
    t.font = DEFAULT_FONT;
    // A number outside 0 to 10 and a known number that cannot be used report different errors.
    // Size and direction have already been stored in either case.
    gfx::state().result = (font < 0 || font > kLastFontNumber) ? grInvalidFontNum : grInvalidFont;
  }
}

void settextjustify(int horiz, int vert) {
  pc::interrupt_point();
  // Both values are checked before either is stored, so a bad call leaves the old justification
  // whole.
  if (horiz < LEFT_TEXT || horiz > RIGHT_TEXT || vert < BOTTOM_TEXT || vert > TOP_TEXT) {
    gfx::state().result = grError;
    return;
  }
  gfx::state().text.horizontal = horiz;
  gfx::state().text.vertical = vert;
}

// Nothing is checked here: stroke_scale judges the ratios when text is drawn, and only while the
// size is 0.
void setusercharsize(int multx, int divx, int multy, int divy) {
  pc::interrupt_point();
  gfx::TextState& t = gfx::state().text;
  t.mult_x = multx;
  t.div_x = divx;
  t.mult_y = multy;
  t.div_y = divy;
}

void outtextxy(int x, int y, const char* text) {
  pc::interrupt_point();
  if (!gfx::state().active || text == nullptr) return;
  const std::uint8_t value = gfx::pixel_value(gfx::state().colour);
  if (gfx::state().text.font == COMPLEX_FONT) {
    stroked_text(x, y, text, value);
  } else {
    bitmap_text(x, y, text, value);
  }
  pc::video().touch();
}
