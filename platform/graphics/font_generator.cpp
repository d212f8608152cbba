// Builds the graphics library's two font tables from the Debian font files:
// the 8x8 bitmap glyphs of SDL2_gfx's font header and the Hershey stroked
// fonts (Complex Roman, with Greek and mathematical signs), composing the
// upper half of code page 437 from them.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// ---------------------------------------------------------------------------
// Glyph geometry, in half design units: x from the glyph's left edge, y from
// the baseline, negative upwards.

struct Point {
  int x, y;
};
using Stroke = std::vector<Point>;
// The width is the advance to the next glyph, not the extent of the ink, and nothing holds the
// strokes inside it. Each stroke is one path drawn with the pen down.
struct Glyph {
  int width = 0;
  std::vector<Stroke> strokes;
};

// The capital and descender heights have to agree with kCapitalHeight and kDescenderDepth in
// font_tables.h, from which the text code works out its baseline.
constexpr int kCapTop = -42;
constexpr int kXHeightTop = -28;
constexpr int kDescender = 14;

struct Box {
  int left, top, right, bottom;
};

// Bounding box of the vertices, whatever the advance is. The starting box is inside out so that
// the first point sets all four sides; a glyph without strokes comes back that way, left greater
// than right, so callers pass glyphs that have ink.
Box ink(const Glyph& g) {
  Box b{1 << 20, 1 << 20, -(1 << 20), -(1 << 20)};
  for (const Stroke& s : g.strokes) {
    for (const Point& p : s) {
      b.left = std::min(b.left, p.x);
      b.right = std::max(b.right, p.x);
      b.top = std::min(b.top, p.y);
      b.bottom = std::max(b.bottom, p.y);
    }
  }
  return b;
}

// Works on a copy and leaves the advance alone, so the ink shifts within the same width.
Glyph moved(Glyph g, int dx, int dy) {
  for (Stroke& s : g.strokes) {
    for (Point& p : s) {
      p.x += dx;
      p.y += dy;
    }
  }
  return g;
}

// Scales about the left edge of the baseline.
Glyph scaled(Glyph g, int num, int den) {
  // Multiplying comes first because num / den alone would be 0 for a reduction. The division cuts
  // towards zero: 3/5 of -42 is -126 / 5 = -25.
  for (Stroke& s : g.strokes) {
    for (Point& p : s) {
      p.x = p.x * num / den;
      p.y = p.y * num / den;
    }
  }
  g.width = g.width * num / den;
  return g;
}

// Adds b's strokes, b's origin placed at (dx, dy) of a.
Glyph with(Glyph a, const Glyph& b, int dx = 0, int dy = 0) {
  // The result keeps a's advance and drops b's. That suits accents, since the letter advances as
  // it did without one; the ligatures in upper_half set their width themselves afterwards.
  for (const Stroke& s : moved(b, dx, dy).strokes) a.strokes.push_back(s);
  return a;
}

Glyph with_strokes(Glyph a, const std::vector<Stroke>& strokes, int dx = 0, int dy = 0) {
  Glyph extra;
  extra.strokes = strokes;
  return with(std::move(a), extra, dx, dy);
}

Glyph drawn(int width, const std::vector<Stroke>& strokes) {
  Glyph g;
  g.width = width;
  g.strokes = strokes;
  return g;
}

// Turned round: 180 degrees about the middle of the advance, hanging from
// the x-height down into the descender as Spanish opening marks do.
Glyph turned(Glyph g) {
  for (Stroke& s : g.strokes) {
    for (Point& p : s) {
      p.x = g.width - p.x;
      p.y = (kXHeightTop - kDescender) - p.y;
    }
  }
  return g;
}

// ---------------------------------------------------------------------------
// Hershey files: one glyph a record, "NNNNN" "CCC" then the left and right
// bounds and the vertices, each coordinate a character minus 'R'; " R" lifts
// the pen; a record longer than a line goes on the next line.

std::string read_bytes(const std::string& path) {
  // Binary mode keeps the size found by seeking equal to the number of bytes read. Carriage
  // returns survive it, which is why read_hershey strips them.
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  in.seekg(0, std::ios::end);
  std::string bytes(static_cast<std::size_t>(in.tellg()), '\0');
  in.seekg(0);
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return bytes;
}

std::vector<Glyph> read_hershey(const std::string& path) {
  const std::string raw = read_bytes(path);
  std::vector<std::string> lines;
  std::istringstream in(raw);
  for (std::string line; std::getline(in, line);) {
    // A carriage return left in place would count as a column when a record is continued, and
    // every coordinate pair after it would be out of step.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  std::vector<Glyph> glyphs;
  std::size_t li = 0;
  while (li < lines.size()) {
    std::string record = lines[li++];
    if (record.find_first_not_of(' ') == std::string::npos) continue;
    // Ten characters hold the number, the count and the pair of bounds (5 + 3 + 2), so the reads
    // of columns 8 and 9 below stay inside the record.
    if (record.size() < 10) throw std::runtime_error(path + ": short record");
    const int count = std::stoi(record.substr(5, 3));
    // The count includes the pair of bounds: a count of 9 needs 8 + 18 = 26 characters, eight
    // pairs of which are vertices or pen lifts. Continuation lines are joined with nothing between
    // them.
    const std::size_t needed = 8 + 2 * static_cast<std::size_t>(count);
    while (record.size() < needed && li < lines.size()) record += lines[li++];
    if (record.size() < needed) throw std::runtime_error(path + ": record cut short");
    const int left = record[8] - 'R';
    const int right = record[9] - 'R';
    Glyph g;
    g.width = 2 * (right - left);
    Stroke stroke;
    for (int i = 1; i < count; ++i) {
      const char cx = record[8 + 2 * static_cast<std::size_t>(i)];
      const char cy = record[9 + 2 * static_cast<std::size_t>(i)];
      if (cx == ' ' && cy == 'R') {
        // A lift at the start, or two in a row, stores no empty stroke.
        if (!stroke.empty()) g.strokes.push_back(stroke);
        stroke.clear();
        continue;
      }
      // Measures x from the left bound and y from a baseline 9 units below 'R', then doubles both
      // into half units. With a left bound of 'I' (-9), the pair "RF" gives x = 2 * (0 + 9) = 18
      // and y = 2 * (-12 - 9) = -42, which is kCapTop.
      stroke.push_back({2 * (cx - 'R' - left), 2 * (cy - 'R' - 9)});
    }
    // No pen lift follows the last stroke, so it is stored here.
    if (!stroke.empty()) g.strokes.push_back(stroke);
    glyphs.push_back(g);
  }
  // at() indexes without a range check and relies on this count: one glyph for each code from 20h
  // to 7Fh.
  if (glyphs.size() != 96) throw std::runtime_error(path + ": expected 96 glyphs");
  return glyphs;
}

// ---------------------------------------------------------------------------
// The 8x8 font: the bytes of the array in the C header, comments skipped.

std::vector<std::uint8_t> read_bitmap_header(const std::string& path) {
  const std::string text = read_bytes(path);
  std::size_t at = text.find("Fontdata");
  // The brace is searched for from the array's name onwards, so one that stands earlier in the
  // header cannot match.
  if (at == std::string::npos || (at = text.find('{', at)) == std::string::npos) {
    throw std::runtime_error(path + ": no font array");
  }
  std::vector<std::uint8_t> bytes;
  for (++at; at < text.size() && text[at] != '}';) {
    // Comments are stepped over whole: a hex number inside one would be taken for data, and a
    // closing brace inside one would end the array early. An unclosed comment ends the scan and
    // leaves the verdict to the size check.
    if (text.compare(at, 2, "/*") == 0) {
      const std::size_t end = text.find("*/", at + 2);
      if (end == std::string::npos) break;
      at = end + 2;
    } else if (text.compare(at, 2, "0x") == 0 || text.compare(at, 2, "0X") == 0) {
      std::size_t used = 0;
      // The six characters may run past the number, so the scan advances by what was really
      // parsed: "0x3e, " yields 62 with used = 4, and goes on at the comma.
      bytes.push_back(static_cast<std::uint8_t>(std::stoul(text.substr(at, 6), &used, 16)));
      at += used;
    } else {
      ++at;
    }
  }
  // write_bitmap reads bytes 0 to 2047 without checking, so a table of another size must not get
  // past here.
  if (bytes.size() != 256 * 8) throw std::runtime_error(path + ": expected 2048 bytes");
  return bytes;
}

// ---------------------------------------------------------------------------
// Accents, drawn around x 0 with their bottom at y 0.

enum class Accent { grave, acute, circumflex, diaeresis, tilde, ring, cedilla };

// A diamond four half units across, with a short bar that fills its centre.
std::vector<Stroke> dot(int x, int y) {
  return {{{x, y - 2}, {x - 2, y}, {x, y + 2}, {x + 2, y}, {x, y - 2}}, {{x - 1, y}, {x + 1, y}}};
}

// The origin is the spot that accented picks: x 0 falls on the middle of the letter's ink and y 0
// just above the letter. The cedilla alone grows downwards, from 0 to 13.
std::vector<Stroke> accent_strokes(Accent a) {
  switch (a) {
    case Accent::grave:
      return {{{-4, -10}, {3, 0}}, {{-3, -10}, {4, 0}}};
    case Accent::acute:
      return {{{4, -10}, {-3, 0}}, {{3, -10}, {-4, 0}}};
    case Accent::circumflex:
      return {{{-7, 0}, {0, -8}, {7, 0}}, {{-5, 0}, {0, -6}, {5, 0}}};
    case Accent::diaeresis: {
      std::vector<Stroke> s = dot(-6, -3);
      for (const Stroke& t : dot(6, -3)) s.push_back(t);
      return s;
    }
    case Accent::tilde:
      return {{{-8, -2}, {-6, -6}, {-3, -7}, {0, -5}, {3, -3}, {6, -4}, {8, -8}}};
    case Accent::ring:
      return {
          {{0, -10}, {-3, -9}, {-4, -6}, {-3, -3}, {0, -2}, {3, -3}, {4, -6}, {3, -9}, {0, -10}}};
    case Accent::cedilla:
      return {{{1, 0}, {-2, 6}, {2, 6}, {5, 8}, {5, 11}, {2, 13}, {-4, 13}}};
  }
  return {};
}

// The letter with its accent centred on its ink; accents on capitals sit
// higher, the cedilla hangs from the baseline.
Glyph accented(const Glyph& base, Accent a) {
  const Box b = ink(base);
  const int cx = (b.left + b.right) / 2;
  // Ink reaching above -32 marks a capital. A letter with its top at -42 gets the accent's bottom
  // at -46, one with its top at -28 gets -32; both leave a gap of four half units.
  int bottom = b.top < kXHeightTop - 4 ? kCapTop - 4 : kXHeightTop - 4;
  // The ring's lowest point is already 2 above its own origin, so on a capital it starts closer.
  // Its top then lies at -43 - 10 = -53, still inside kCellTop.
  if (a == Accent::ring && b.top < kXHeightTop - 4) bottom = kCapTop - 1;
  if (a == Accent::cedilla) bottom = 0;
  return with_strokes(base, accent_strokes(a), cx, bottom);
}

// The i without its dot: the strokes that lie wholly above the x-height go.
Glyph dotless(Glyph g) {
  // One point at -32 or lower is enough to keep a stroke, so the stem and serifs stay even where
  // they reach up near the limit.
  std::erase_if(g.strokes, [](const Stroke& s) {
    return std::all_of(s.begin(), s.end(), [](const Point& p) { return p.y < kXHeightTop - 4; });
  });
  return g;
}

// ---------------------------------------------------------------------------
// Box drawing and shades from the cell: 32 wide, from the top of accented
// capitals down to the descenders, lines meeting at the cell's middle.

constexpr int kCellWidth = 32;
// The cell is 68 high, which puts its middle at x 16, y -20. All arms of the box signs are
// measured from that point, so a change to the top or bottom moves every join alike.
constexpr int kCellTop = -54;
constexpr int kCellBottom = kDescender;
constexpr int kCellMidX = kCellWidth / 2;
constexpr int kCellMidY = (kCellTop + kCellBottom) / 2;
// Distance of each line of a pair from the middle, so the two lines stand 8 apart.
constexpr int kDoubleGap = 4;

// Line styles towards up, down, left, right: 0 none, 1 single, 2 double.
Glyph box(int up, int down, int left, int right) {
  auto offsets = [](int style) {
    return style == 1
               ? std::vector<int>{0}
               : (style == 2 ? std::vector<int>{-kDoubleGap, kDoubleGap} : std::vector<int>{});
  };
  // Next to a double line the arms start beyond the middle, at the farther line of the pair, which
  // closes the corner. For 0xC9 (down 2, right 2) the down lines start at y -24 and the right
  // lines at x 12, so the outer two meet at (12, -24). Beside single lines the reach is 0 and the
  // arms meet in the middle.
  const int reach_v = (left == 2 || right == 2) ? kDoubleGap : 0;
  const int reach_h = (up == 2 || down == 2) ? kDoubleGap : 0;
  Glyph g;
  g.width = kCellWidth;
  for (int o : offsets(up))
    g.strokes.push_back({{kCellMidX + o, kCellMidY + reach_v}, {kCellMidX + o, kCellTop}});
  for (int o : offsets(down))
    g.strokes.push_back({{kCellMidX + o, kCellMidY - reach_v}, {kCellMidX + o, kCellBottom}});
  for (int o : offsets(left))
    g.strokes.push_back({{kCellMidX + reach_h, kCellMidY + o}, {0, kCellMidY + o}});
  for (int o : offsets(right))
    g.strokes.push_back({{kCellMidX - reach_h, kCellMidY + o}, {kCellWidth, kCellMidY + o}});
  return g;
}

// A solid area as close horizontal lines.
std::vector<Stroke> filled(int left, int top, int right, int bottom) {
  std::vector<Stroke> s;
  // Both edges are included: a full cell takes 69 lines, from -54 to 14. In the table that is 138
  // points and 68 pen-ups, 206 entries, so solid areas weigh on the limit in write_complex.
  for (int y = top; y <= bottom; ++y) s.push_back({{left, y}, {right, y}});
  return s;
}

Glyph block(int left, int top, int right, int bottom) {
  return drawn(kCellWidth, filled(left, top, right, bottom));
}

// Shades: dots on a grid every `step` half units, rows staggered.
Glyph shade(int step, int size) {
  Glyph g;
  g.width = kCellWidth;
  int row = 0;
  // With step 8 the rows run from -50 to 14, nine of them, and every second row is shifted by 4;
  // with step 4 they start at -52 and shift by 2.
  for (int y = kCellTop + step / 2; y <= kCellBottom; y += step, ++row) {
    for (int x = (row % 2) * step / 2; x < kCellWidth; x += step) {
      g.strokes.push_back({{x, y}, {x + size, y}});
      if (size > 1) g.strokes.push_back({{x, y + 1}, {x + size, y + 1}});
    }
  }
  return g;
}

// ---------------------------------------------------------------------------

struct Sources {
  // main fills the four by position, in this order. They share one type, so the compiler would not
  // notice two of them swapped.
  std::vector<Glyph> roman, greek, maths, italic;
};

Glyph at(const std::vector<Glyph>& font, char c) {
  // Takes codes from 20h to 7Fh, unchecked. The cast to unsigned char comes before the subtraction
  // because char may be signed.
  return font[static_cast<std::size_t>(static_cast<unsigned char>(c) - 0x20)];
}

// Small raised copies for the ordinals and the superscripts.
Glyph raised_small(const Glyph& g, bool underline) {
  // The baseline moves up to -20, so a capital of 42 shrinks to 25 and reaches -45. The 4 added to
  // the width leaves 2 on either side, and the underline at -12 sits 8 below the raised baseline.
  Glyph s = moved(scaled(g, 3, 5), 2, -20);
  s.width += 4;
  if (underline) s.strokes.push_back({{4, -12}, {s.width - 4, -12}});
  return s;
}

Glyph fraction(const Sources& f, char numerator, char denominator) {
  // Half-size digits are 21 high. The numerator stands on -22 and reaches about -43, the
  // denominator starts at 18, the middle of the advance of 36, which stays fixed whatever the
  // digits' widths.
  const Glyph top = scaled(at(f.roman, numerator), 1, 2);
  const Glyph bottom = scaled(at(f.roman, denominator), 1, 2);
  Glyph g = drawn(36, {{{30, -44}, {6, 2}}});
  g = with(g, top, 0, -22);
  return with(g, bottom, 18, 0);
}

// Maps each code to its finished glyph. main looks up 80h to FEh only and puts a space where a
// code has no entry.
std::map<int, Glyph> upper_half(const Sources& f) {
  const std::vector<Glyph>& r = f.roman;
  auto R = [&](char c) { return at(r, c); };
  const Glyph i = dotless(R('i'));
  std::map<int, Glyph> m;
  using A = Accent;
  const std::pair<int, std::pair<Glyph, Accent>> accents[] = {
      {0x80, {R('C'), A::cedilla}},    {0x81, {R('u'), A::diaeresis}},
      {0x82, {R('e'), A::acute}},      {0x83, {R('a'), A::circumflex}},
      {0x84, {R('a'), A::diaeresis}},  {0x85, {R('a'), A::grave}},
      {0x86, {R('a'), A::ring}},       {0x87, {R('c'), A::cedilla}},
      {0x88, {R('e'), A::circumflex}}, {0x89, {R('e'), A::diaeresis}},
      {0x8A, {R('e'), A::grave}},      {0x8B, {i, A::diaeresis}},
      {0x8C, {i, A::circumflex}},      {0x8D, {i, A::grave}},
      {0x8E, {R('A'), A::diaeresis}},  {0x8F, {R('A'), A::ring}},
      {0x90, {R('E'), A::acute}},      {0x93, {R('o'), A::circumflex}},
      {0x94, {R('o'), A::diaeresis}},  {0x95, {R('o'), A::grave}},
      {0x96, {R('u'), A::circumflex}}, {0x97, {R('u'), A::grave}},
      {0x98, {R('y'), A::diaeresis}},  {0x99, {R('O'), A::diaeresis}},
      {0x9A, {R('U'), A::diaeresis}},  {0xA0, {R('a'), A::acute}},
      {0xA1, {i, A::acute}},           {0xA2, {R('o'), A::acute}},
      {0xA3, {R('u'), A::acute}},      {0xA4, {R('n'), A::tilde}},
      {0xA5, {R('N'), A::tilde}},
  };
  for (const auto& [code, how] : accents) m[code] = accented(how.first, how.second);

  // Ligatures: the second letter overlaps the first's right side.
  const Glyph a = R('a'), e = R('e'), cap_a = R('A'), cap_e = R('E');
  // The letters overlap by 8 half units, so the same 8 comes off the sum of the two advances.
  m[0x91] = with(a, e, a.width - 8);
  m[0x91].width = a.width + e.width - 8;
  // The capital: the A's left leg, bar and serif, and the E standing on its apex.
  Glyph half_a = cap_a;
  // Choosing strokes by number depends on how the font file draws the letter, so it happens only
  // for a record of exactly six strokes; otherwise the whole A is used.
  if (half_a.strokes.size() == 6)
    half_a.strokes = {cap_a.strokes[0], cap_a.strokes[3], cap_a.strokes[4]};
  // The apex is taken as the middle of the A's ink. Subtracting the E's own left margin puts its
  // leftmost ink there: with an apex at 20 and a margin of 4, the E moves by 16.
  const int apex = ink(cap_a).left + (ink(cap_a).right - ink(cap_a).left) / 2;
  const int e_at = apex - ink(cap_e).left;
  m[0x92] = with(half_a, cap_e, e_at);
  m[0x92].width = e_at + cap_e.width;

  const Glyph c = R('c');
  const int cmid = (ink(c).left + ink(c).right) / 2;
  // The bar runs through the middle of the ink and sticks out 8 half units beyond the x-height and
  // the baseline.
  m[0x9B] = with_strokes(c, {{{cmid, -36}, {cmid, 8}}});
  m[0x9C] = drawn(32, {{{26, -34},
                        {24, -38},
                        {20, -40},
                        {16, -40},
                        {12, -38},
                        {10, -34},
                        {10, -6},
                        {8, -2},
                        {4, 0},
                        {28, 0},
                        {28, -4}},
                       {{12, -36}, {12, -4}},
                       {{4, -20}, {22, -20}}});
  const Glyph y = R('Y');
  const Box yb = ink(y);
  m[0x9D] = with_strokes(
      y, {{{yb.left + 6, -16}, {yb.right - 6, -16}}, {{yb.left + 6, -10}, {yb.right - 6, -10}}});
  const Glyph p = R('P'), t = scaled(R('t'), 4, 5);
  m[0x9E] = with(p, t, p.width - 6);
  m[0x9E].width = p.width + t.width - 6;
  m[0x9F] = at(f.italic, 'f');

  m[0xA6] = raised_small(a, true);
  m[0xA7] = raised_small(R('o'), true);
  m[0xA8] = turned(R('?'));
  m[0xA9] = drawn(32, {{{4, -10}, {4, -20}, {28, -20}}, {{5, -10}, {5, -19}, {28, -19}}});
  m[0xAA] = drawn(32, {{{4, -20}, {28, -20}, {28, -10}}, {{4, -19}, {27, -19}, {27, -10}}});
  m[0xAB] = fraction(f, '1', '2');
  m[0xAC] = fraction(f, '1', '4');
  m[0xAD] = turned(R('!'));
  m[0xAE] = drawn(28, {{{12, -24}, {4, -14}, {12, -4}}, {{22, -24}, {14, -14}, {22, -4}}});
  m[0xAF] = drawn(28, {{{6, -24}, {14, -14}, {6, -4}}, {{16, -24}, {24, -14}, {16, -4}}});

  m[0xB0] = shade(8, 1);
  m[0xB1] = shade(4, 1);
  m[0xB2] = shade(4, 2);
  // Each row holds a code and then the four arguments of box: {0xB5, 1, 1, 2, 0} is a single
  // vertical line with a double arm to the left.
  const int boxes[][5] = {
      {0xB3, 1, 1, 0, 0}, {0xB4, 1, 1, 1, 0}, {0xB5, 1, 1, 2, 0}, {0xB6, 2, 2, 1, 0},
      {0xB7, 0, 2, 1, 0}, {0xB8, 0, 1, 2, 0}, {0xB9, 2, 2, 2, 0}, {0xBA, 2, 2, 0, 0},
      {0xBB, 0, 2, 2, 0}, {0xBC, 2, 0, 2, 0}, {0xBD, 2, 0, 1, 0}, {0xBE, 1, 0, 2, 0},
      {0xBF, 0, 1, 1, 0}, {0xC0, 1, 0, 0, 1}, {0xC1, 1, 0, 1, 1}, {0xC2, 0, 1, 1, 1},
      {0xC3, 1, 1, 0, 1}, {0xC4, 0, 0, 1, 1}, {0xC5, 1, 1, 1, 1}, {0xC6, 1, 1, 0, 2},
      {0xC7, 2, 2, 0, 1}, {0xC8, 2, 0, 0, 2}, {0xC9, 0, 2, 0, 2}, {0xCA, 2, 0, 2, 2},
      {0xCB, 0, 2, 2, 2}, {0xCC, 2, 2, 0, 2}, {0xCD, 0, 0, 2, 2}, {0xCE, 2, 2, 2, 2},
      {0xCF, 1, 0, 2, 2}, {0xD0, 2, 0, 1, 1}, {0xD1, 0, 1, 2, 2}, {0xD2, 0, 2, 1, 1},
      {0xD3, 2, 0, 0, 1}, {0xD4, 1, 0, 0, 2}, {0xD5, 0, 1, 0, 2}, {0xD6, 0, 2, 0, 1},
      {0xD7, 2, 2, 1, 1}, {0xD8, 1, 1, 2, 2}, {0xD9, 1, 0, 1, 0}, {0xDA, 0, 1, 0, 1},
  };
  for (const auto& b : boxes) m[b[0]] = box(b[1], b[2], b[3], b[4]);
  m[0xDB] = block(0, kCellTop, kCellWidth, kCellBottom);
  // The lower and upper halves both include the line at y -20, and the left and right halves both
  // reach x 16, so two matching halves cover the whole cell.
  m[0xDC] = block(0, kCellMidY, kCellWidth, kCellBottom);
  m[0xDD] = block(0, kCellTop, kCellMidX, kCellBottom);
  m[0xDE] = block(kCellMidX, kCellTop, kCellWidth, kCellBottom);
  m[0xDF] = block(0, kCellTop, kCellWidth, kCellMidY);

  const std::vector<Glyph>& g = f.greek;
  // The letters passed here are positions in the Greek file, not the characters shown: G('p')
  // fetches whatever glyph is stored at 70h.
  auto G = [&](char ch) { return at(g, ch); };
  m[0xE0] = G('a');
  m[0xE1] = G('b');
  m[0xE2] = G('G');
  m[0xE3] = G('p');
  m[0xE4] = G('S');
  m[0xE5] = G('s');
  m[0xE6] = G('m');
  m[0xE7] = G('t');
  m[0xE8] = G('F');
  m[0xE9] = G('Q');
  m[0xEA] = G('W');
  m[0xEB] = G('d');
  // Infinity: two loops side by side.
  m[0xEC] = drawn(44, {{{22, -14},
                        {18, -20},
                        {12, -23},
                        {7, -22},
                        {4, -18},
                        {4, -10},
                        {7, -6},
                        {12, -5},
                        {18, -8},
                        {22, -14},
                        {26, -20},
                        {32, -23},
                        {37, -22},
                        {40, -18},
                        {40, -10},
                        {37, -6},
                        {32, -5},
                        {26, -8},
                        {22, -14}}});
  m[0xED] = G('f');
  m[0xEE] = G('e');

  const std::vector<Glyph>& x = f.maths;
  auto M = [&](char ch) { return at(x, ch); };
  m[0xEF] = M('g');
  m[0xF0] = M('@');
  m[0xF1] = M('!');
  // The sign with a single bar under it: the lower of the two bars goes.
  m[0xF2] = M('\'');
  // This removes whichever stroke the record ends with, so it relies on the order of strokes in
  // the font file and on the glyph having at least one.
  m[0xF2].strokes.pop_back();
  m[0xF3] = M('&');
  m[0xF3].strokes.pop_back();
  // The two halves of the integral sign, meeting across lines.
  m[0xF4] = drawn(24, {{{14, kCellBottom}, {14, -38}, {16, -44}, {20, -46}, {22, -44}},
                       {{12, kCellBottom}, {12, -36}}});
  m[0xF5] =
      drawn(24, {{{10, kCellTop}, {10, -4}, {8, 2}, {4, 4}, {2, 2}}, {{12, kCellTop}, {12, -6}}});
  // The dots are centred on half the minus sign's advance, 8 half units above and below y -18.
  Glyph divide = with_strokes(R('-'), dot(R('-').width / 2, -26));
  m[0xF6] = with_strokes(divide, dot(R('-').width / 2, -10));
  const Stroke wave = {{4, -22},  {7, -26},  {11, -27}, {15, -25},
                       {19, -22}, {23, -20}, {27, -21}, {30, -25}};
  // moved works on glyphs, so the wave is wrapped in one of width 0 to get a copy 10 half units
  // lower.
  m[0xF7] = drawn(34, {wave, moved(drawn(0, {wave}), 0, 10).strokes[0]});
  m[0xF8] = M('`');
  m[0xF9] = drawn(16, {{{8, -21}, {6, -19}, {8, -17}, {10, -19}, {8, -21}}, {{7, -19}, {9, -19}}});
  m[0xFA] = drawn(16, dot(8, -19));
  m[0xFB] = M('b');
  m[0xFC] = raised_small(R('n'), false);
  m[0xFD] = raised_small(R('2'), false);
  m[0xFE] = drawn(28, filled(6, -30, 22, -8));
  return m;
}

// ---------------------------------------------------------------------------

void write_bitmap(const std::vector<std::uint8_t>& bytes, const std::string& path) {
  std::ofstream out(path);
  out << "// Generated by font_generator from SDL2_gfxPrimitives_font.h.\n"
         "#include \"platform/graphics/font_tables.h\"\n\n"
         "const std::uint8_t gfx::kBitmapFont[256][8] = {\n";
  for (int c = 0; c < 256; ++c) {
    out << "    {";
    for (int row = 0; row < 8; ++row) {
      // The cast to int makes the stream print a number; a std::uint8_t would come out as a
      // character.
      out << (row ? ", " : "") << static_cast<int>(bytes[static_cast<std::size_t>(c * 8 + row)]);
    }
    out << "},\n";
  }
  out << "};\n";
  // A file that could not be opened is caught here too, because its stream stays in the failed
  // state through all the writes.
  if (!out) throw std::runtime_error("cannot write " + path);
}

void write_complex(const std::vector<Glyph>& glyphs, const std::string& path) {
  std::ofstream out(path);
  out << "// Generated by font_generator from the Hershey fonts timesr, timesg, mathlow\n"
         "// and timesi, with the upper half of code page 437 composed.\n"
         "#include \"platform/graphics/font_tables.h\"\n\n"
         "const gfx::StrokeGlyph gfx::kComplexGlyphs[gfx::kStrokeGlyphCount] = {\n";
  std::vector<Point> points;
  for (const Glyph& g : glyphs) {
    const std::size_t first = points.size();
    for (std::size_t s = 0; s < g.strokes.size(); ++s) {
      // The marker equals gfx::kPenUp and goes between strokes, not before the first, as the text
      // code begins each glyph with the pen up. Strokes of 3 and 2 points take 3 + 1 + 2 = 6
      // entries.
      if (s > 0) points.push_back({-32768, 0});
      points.insert(points.end(), g.strokes[s].begin(), g.strokes[s].end());
    }
    out << "    {" << g.width << ", " << first << ", " << points.size() - first << "},\n";
  }
  // StrokeGlyph keeps the start and the count in 16 unsigned bits; limiting the total keeps both
  // in range for every glyph.
  if (points.size() > 65535) throw std::runtime_error("too many stroke points");
  out << "};\n\nconst gfx::StrokePoint gfx::kComplexPoints[] = {\n";
  for (const Point& p : points) {
    out << "    {" << (p.x == -32768 ? std::string("gfx::kPenUp") : std::to_string(p.x)) << ", "
        << p.y << "},\n";
  }
  out << "};\n";
  if (!out) throw std::runtime_error("cannot write " + path);
}

constexpr const char* kUsage =
    "usage: font_generator BITMAP_HEADER HERSHEY_DIR BITMAP_OUT.cpp COMPLEX_OUT.cpp\n"
    "  BITMAP_HEADER  SDL2_gfxPrimitives_font.h (256 glyphs of 8 bytes)\n"
    "  HERSHEY_DIR    the directory holding timesr.jhf, timesg.jhf, mathlow.jhf, timesi.jhf\n"
    "Writes the 8x8 font table and the Complex stroked font table as C++ sources.\n";

}  // namespace

int main(int argc, char* argv[]) {
  if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
    std::cout << kUsage;
    return 0;
  }
  // Exit code 2 means a wrong command line, 1 a failure while reading or writing.
  if (argc != 5) {
    std::cerr << kUsage;
    return 2;
  }
  try {
    const std::string dir = argv[2];
    // The bitmap table is written before any Hershey file is read, so a failure there still leaves
    // this output behind.
    write_bitmap(read_bitmap_header(argv[1]), argv[3]);
    Sources f{read_hershey(dir + "/timesr.jhf"), read_hershey(dir + "/timesg.jhf"),
              read_hershey(dir + "/mathlow.jhf"), read_hershey(dir + "/timesi.jhf")};
    // A glyph's place must equal its code minus 20h, so none may be left out: 95 from the Roman
    // font, one for 7Fh and 127 for 80h to FEh make kStrokeGlyphCount, 223.
    std::vector<Glyph> glyphs(f.roman.begin(), f.roman.end() - 1);  // 20h..7Eh
    glyphs.push_back(drawn(f.roman[0].width, {}));                  // 7Fh, house: below
    // Refers into f.roman and not into glyphs, so it stays valid while glyphs grows.
    const Glyph& space = f.roman[0];
    glyphs.back() = drawn(28, {{{4, -4}, {4, -22}, {14, -32}, {24, -22}, {24, -4}, {4, -4}}});
    const std::map<int, Glyph> upper = upper_half(f);
    for (int code = 0x80; code <= 0xFE; ++code) {
      const auto found = upper.find(code);
      glyphs.push_back(found != upper.end() ? found->second : space);
    }
    write_complex(glyphs, argv[4]);
  } catch (const std::exception& e) {
    std::cerr << "font_generator: " << e.what() << '\n';
    return 1;
  }
  return 0;
}
