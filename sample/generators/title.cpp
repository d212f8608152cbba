// Draws the title picture of issue 1: a bevelled block logo, the issue number
// and date, and a frame, as an indexed 640 x 480 PNG in the viewer's palette.
// Index 0 is transparent so the plasma shows through; everything else uses
// the entries that never rotate (193 to 255).
#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "generator.h"
#include "platform/png_encoder.h"

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;

// Fixed entries of the viewer's palette.
constexpr std::uint8_t kClear = 0;
constexpr std::uint8_t kBlack = 250;
constexpr std::uint8_t kRed = 253;
constexpr std::uint8_t kYellow = 252;
constexpr std::uint8_t kGreen = 251;
constexpr std::uint8_t kBlue = 254;
constexpr std::uint8_t kWhite = 255;
constexpr std::uint8_t kSlotBlue = 197;
// 200 to 249 show as grey levels 8 to 57.
constexpr std::uint8_t grey(int level) {
  return static_cast<std::uint8_t>(192 + level);
}

struct Rgb {
  std::uint8_t r, g, b;
};

// The palette as the DAC shows it once the viewer has set it up, in 6 bits.
std::array<Rgb, 256> viewer_palette() {
  std::array<Rgb, 256> p{};
  auto set = [&p](int i, int r, int g, int b) {
    p[static_cast<std::size_t>(i)] = {static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g),
                                      static_cast<std::uint8_t>(b)};
  };
  for (int i = 1; i <= 192; ++i) {
    if (i <= 32)
      set(i, 53, 11, 54 - i);
    else if (i <= 64)
      set(i, 53, i - 21, 21);
    else if (i <= 96)
      set(i, 118 - i, 43, 21);
    else if (i <= 128)
      set(i, 21, 43, i - 75);
    else if (i <= 160)
      set(i, 21, 172 - i, 53);
    else
      set(i, i - 139, 11, 53);
  }
  set(193, 10, 10, 10);
  set(194, 53, 53, 53);
  set(195, 63, 0, 0);
  set(196, 10, 58, 10);
  set(197, 0, 0, 63);
  set(198, 63, 63, 0);
  set(199, 0, 0, 0);
  for (int i = 200; i <= 249; ++i) set(i, i - 192, i - 192, i - 192);
  set(250, 0, 0, 0);
  set(251, 0, 63, 0);
  set(252, 63, 63, 0);
  set(253, 63, 0, 0);
  set(254, 0, 0, 63);
  set(255, 63, 63, 63);
  return p;
}

using Glyph = std::array<const char*, 7>;

// A 5 x 7 block font, just the characters the picture needs.
const Glyph* glyph(char c) {
  struct Entry {
    char c;
    Glyph rows;
  };
  static const Entry kFont[] = {
      {'A', {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
      {'C', {".###.", "#...#", "#....", "#....", "#....", "#...#", ".###."}},
      {'D', {"####.", "#...#", "#...#", "#...#", "#...#", "#...#", "####."}},
      {'E', {"#####", "#....", "#....", "####.", "#....", "#....", "#####"}},
      {'G', {".###.", "#...#", "#....", "#.###", "#...#", "#...#", ".###."}},
      {'I', {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "#####"}},
      {'K', {"#...#", "#..#.", "#.#..", "##...", "#.#..", "#..#.", "#...#"}},
      {'L', {"#....", "#....", "#....", "#....", "#....", "#....", "#####"}},
      {'M', {"#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#"}},
      {'N', {"#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#", "#...#"}},
      {'O', {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
      {'P', {"####.", "#...#", "#...#", "####.", "#....", "#....", "#...."}},
      {'Q', {".###.", "#...#", "#...#", "#...#", "#.#.#", "#..#.", ".##.#"}},
      {'R', {"####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"}},
      {'S', {".####", "#....", "#....", ".###.", "....#", "....#", "####."}},
      {'T', {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."}},
      {'U', {"#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
      {'V', {"#...#", "#...#", "#...#", "#...#", ".#.#.", ".#.#.", "..#.."}},
      {'Z', {"#####", "....#", "...#.", "..#..", ".#...", "#....", "#####"}},
      {'1', {"..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."}},
      {'6', {".###.", "#....", "#....", "####.", "#...#", "#...#", ".###."}},
      {'9', {".###.", "#...#", "#...#", ".####", "....#", "....#", ".###."}},
      {'-', {".....", ".....", ".....", "#####", ".....", ".....", "....."}},
      {'.', {".....", ".....", ".....", ".....", ".....", ".##..", ".##.."}},
  };
  for (const Entry& e : kFont)
    if (e.c == c) return &e.rows;
  return nullptr;  // a blank
}

bool inside(int x, int y) {
  return x >= 0 && y >= 0 && x < kWidth && y < kHeight;
}

struct Picture {
  std::vector<std::uint8_t> pixels = std::vector<std::uint8_t>(kWidth * kHeight, kClear);

  void set(int x, int y, std::uint8_t v) {
    if (inside(x, y)) pixels[static_cast<std::size_t>(y * kWidth + x)] = v;
  }
  void fill(int x0, int y0, int x1, int y1, std::uint8_t v) {
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) set(x, y, v);
  }
};

// A boolean mask the size of the picture, for shapes that get shaded.
struct Mask {
  std::vector<bool> on = std::vector<bool>(kWidth * kHeight, false);
  bool at(int x, int y) const {
    return inside(x, y) && on[static_cast<std::size_t>(y * kWidth + x)];
  }
  void set(int x, int y) {
    if (inside(x, y)) on[static_cast<std::size_t>(y * kWidth + x)] = true;
  }
};

int text_width(std::string_view text, int cell) {
  return static_cast<int>(text.size()) * 6 * cell - cell;
}

void text_mask(Mask& m, std::string_view text, int x, int y, int cell) {
  for (char c : text) {
    if (const Glyph* g = glyph(c)) {
      for (int row = 0; row < 7; ++row)
        for (int col = 0; col < 5; ++col)
          if ((*g)[static_cast<std::size_t>(row)][col] == '#')
            for (int dy = 0; dy < cell; ++dy)
              for (int dx = 0; dx < cell; ++dx) m.set(x + col * cell + dx, y + row * cell + dy);
    }
    x += 6 * cell;
  }
}

// Flat text with a hard black shadow, readable over any plasma colour.
void shadowed_text(Picture& pic, std::string_view text, int center_x, int y, int cell,
                   std::uint8_t colour) {
  Mask m;
  text_mask(m, text, center_x - text_width(text, cell) / 2, y, cell);
  const int s = cell / 2 + 1;
  for (int py = 0; py < kHeight; ++py)
    for (int px = 0; px < kWidth; ++px) {
      if (m.at(px, py))
        pic.set(px, py, colour);
      else if (m.at(px - s, py - s) || m.at(px - 1, py) || m.at(px, py - 1) || m.at(px + 1, py) ||
               m.at(px, py + 1))
        pic.set(px, py, kBlack);
    }
}

// The big logo: a chrome face with a horizon, a bevel lit from the top left,
// a black outline and a drop shadow.
void logo(Picture& pic, std::string_view text, int y, int cell) {
  Mask m;
  const int x = (kWidth - text_width(text, cell)) / 2;
  text_mask(m, text, x, y, cell);
  const int height = 7 * cell;
  const int bevel = 4;
  const int drop = 7;
  for (int py = 0; py < kHeight; ++py)
    for (int px = 0; px < kWidth; ++px) {
      if (!m.at(px, py)) {
        bool edge = false;
        for (int d = 1; d <= 2 && !edge; ++d)
          edge = m.at(px - d, py) || m.at(px + d, py) || m.at(px, py - d) || m.at(px, py + d);
        if (edge || m.at(px - drop, py - drop)) pic.set(px, py, kBlack);
        continue;
      }
      int lit = 0;  // > 0: near an edge facing the light, < 0: facing away
      for (int d = 1; d <= bevel; ++d) {
        if (!m.at(px - d, py - d) || !m.at(px, py - d) || !m.at(px - d, py)) {
          lit = bevel + 1 - d;
          break;
        }
        if (!m.at(px + d, py + d) || !m.at(px, py + d) || !m.at(px + d, py)) {
          lit = -(bevel + 1 - d);
          break;
        }
      }
      std::uint8_t v;
      if (lit > 0) {
        v = lit >= 3 ? kWhite : grey(57 - (2 - lit) * 3);
      } else if (lit < 0) {
        v = grey(14 + (bevel + lit) * 4);
      } else {
        const int row = py - y;
        const int half = height / 2;
        // Bright sky fading down to the horizon, then dark ground rising again.
        v = row < half ? grey(56 - row * 26 / half) : grey(18 + (row - half) * 30 / half);
      }
      pic.set(px, py, v);
    }
  // A thin line of the fixed red through the horizon, the logo's stripe.
  const int horizon = y + height / 2;
  for (int px = 0; px < kWidth; ++px)
    if (m.at(px, horizon) && m.at(px, horizon + 1)) {
      pic.set(px, horizon, kRed);
      pic.set(px, horizon + 1, kRed);
    }
}

// A bevelled frame with coloured corner studs.
void frame(Picture& pic, int x0, int y0, int x1, int y1) {
  const int w = 5;
  for (int i = 0; i < w; ++i) {
    const std::uint8_t light = grey(57 - i * 6);
    const std::uint8_t dark = grey(12 + i * 6);
    pic.fill(x0 + i, y0 + i, x1 - i, y0 + i, light);
    pic.fill(x0 + i, y0 + i, x0 + i, y1 - i, light);
    pic.fill(x0 + i, y1 - i, x1 - i, y1 - i, dark);
    pic.fill(x1 - i, y0 + i, x1 - i, y1 - i, dark);
  }
  // Black hairlines on both sides keep the frame apart from the plasma.
  for (int x = x0 - 1; x <= x1 + 1; ++x) {
    pic.set(x, y0 - 1, kBlack);
    pic.set(x, y1 + 1, kBlack);
    pic.set(x, y0 + w, kBlack);
    pic.set(x, y1 - w, kBlack);
  }
  for (int y = y0 - 1; y <= y1 + 1; ++y) {
    pic.set(x0 - 1, y, kBlack);
    pic.set(x1 + 1, y, kBlack);
  }
  for (int y = y0 + w; y <= y1 - w; ++y) {
    pic.set(x0 + w, y, kBlack);
    pic.set(x1 - w, y, kBlack);
  }
  const std::array<std::uint8_t, 4> studs{kRed, kGreen, kYellow, kBlue};
  const std::array<std::array<int, 2>, 4> corners{
      {{x0, y0}, {x1 - 13, y0}, {x0, y1 - 13}, {x1 - 13, y1 - 13}}};
  for (std::size_t i = 0; i < 4; ++i) {
    const int cx = corners[i][0];
    const int cy = corners[i][1];
    pic.fill(cx - 1, cy - 1, cx + 14, cy + 14, kBlack);
    pic.fill(cx + 1, cy + 1, cx + 12, cy + 12, studs[i]);
    pic.fill(cx + 1, cy + 1, cx + 12, cy + 2, kWhite);
    pic.fill(cx + 1, cy + 1, cx + 2, cy + 12, kWhite);
  }
}

// A row of little squares, the 90s way of underlining.
void dotted_rule(Picture& pic, int y, int x0, int x1) {
  for (int x = x0; x + 5 <= x1; x += 10) {
    pic.fill(x - 1, y - 1, x + 5, y + 5, kBlack);
    pic.fill(x, y, x + 4, y + 4, ((x - x0) / 10) % 2 ? kSlotBlue : kWhite);
  }
}

Picture draw() {
  Picture pic;
  frame(pic, 12, 12, 627, 467);
  logo(pic, "QUIRVAN", 100, 13);
  dotted_rule(pic, 222, 150, 490);
  shadowed_text(pic, "NUMERO 1", kWidth / 2, 246, 5, kYellow);
  shadowed_text(pic, "MARZO 1996", kWidth / 2, 300, 3, kWhite);
  shadowed_text(pic, "EL DISKMAG DE SAN RAMIRO DEL PLATA", kWidth / 2, 348, 2, grey(50));
  shadowed_text(pic, "APRETA UNA TECLA", kWidth / 2, 430, 2, kYellow);
  return pic;
}

bool write_png(const std::string& path, const Picture& pic) {
  const auto palette = viewer_palette();
  std::array<pc::png::Rgb, 256> colours;
  for (std::size_t i = 0; i < colours.size(); ++i) {
    // Six-bit intensities widened so that value >> 2 gives them back.
    colours[i] = {static_cast<std::uint8_t>(palette[i].r << 2 | palette[i].r >> 4),
                  static_cast<std::uint8_t>(palette[i].g << 2 | palette[i].g >> 4),
                  static_cast<std::uint8_t>(palette[i].b << 2 | palette[i].b >> 4)};
  }
  const std::array<std::uint8_t, 1> clear{0};  // index 0, where the plasma shows through
  std::string error;
  if (!pc::png::write(path, pc::png::indexed(kWidth, kHeight, pic.pixels, colours, clear), error)) {
    std::fprintf(stderr, "title: %s\n", error.c_str());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (const auto status = sample::usage_exit(
          argc, argv,
          "usage: title OUTPUT.png\n"
          "Draws the title picture of the sample issue: 640 x 480, indexed in the\n"
          "viewer's palette, index 0 transparent.\n"))
    return *status;
  return write_png(argv[1], draw()) ? 0 : 1;
}
