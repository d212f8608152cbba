/*
 * Rebuilds, from a seed, the plasma picture and the phrase order a test expects. Both results
 * depend on taking draws from one Generator in a fixed order, so moving or adding a draw changes
 * everything after it. In the picture, pixel 0 means not yet set: the corners are drawn first,
 * then split fills the rest recursively, and no stored colour may be 0.
 */
#include "tests/support/reference.h"

#include <utility>

namespace reference {

std::uint32_t seed_with_first_half(int half) {
  // Seed 0 draws 0, so it answers half 0; the first seed to reach 16384 is 48. A half other than 0
  // or 1 would loop for ever.
  for (std::uint32_t seed = 0;; ++seed) {
    Generator g(seed);
    if ((g.draw() >= 16384 ? 1 : 0) == half) return seed;
  }
}

namespace {

struct Builder {
  Generator gen;
  Plasma out;

  int at(int x, int y) const {
    // Colours read back as signed bytes, so 200 counts as -56 in the averages.
    return static_cast<std::int8_t>(out.pixels[static_cast<std::size_t>(y) * 640 + x]);
  }
  void put(int x, int y, int v) {
    out.pixels[static_cast<std::size_t>(y) * 640 + x] = static_cast<std::uint8_t>(v);
  }
  int below(int n) {
    ++out.draws;
    return gen.below(n);
  }

  // Nearest integer root by bisection; the bound is the generator's choice.
  int root(std::int64_t n) {
    if (n < 0) n = -n;
    // The 65535 becomes -1 in midpoint's 16-bit cast, and below(-1) truncates to 0: no shift, but
    // the draw is still spent.
    if (below(2) == 1) return n == 0 ? 0 : 65535;
    std::int64_t lo = 0, hi = 46340;
    while (hi - 1 > lo) {
      const std::int64_t mid = (lo + hi) / 2;
      (mid * mid < n ? lo : hi) = mid;
    }
    return n - lo * lo < hi * hi - n ? static_cast<int>(lo) : static_cast<int>(hi);
  }

  void midpoint(int ax, int ay, int x, int y, int bx, int by) {
    if (out.pixels[static_cast<std::size_t>(y) * 640 + x] != 0) return;
    const std::int64_t h = bx - ax, v = by - ay;
    const int d = static_cast<std::int16_t>(root(h * h + v * v));
    const int avg = (at(ax, ay) + at(bx, by)) / 2;
    const int down = below(2);
    const int shift = below(d);
    // The remainder keeps its sign, so -200 gives -8 and is stored as 8; the result stays within 1
    // to 191.
    int c = (down == 1 ? avg - shift : avg + shift) % 192;
    c = c < 0 ? -c : (c == 0 ? 1 : c);
    put(x, y, c);
    ++out.set_by_adjust;
  }

  void split(int x1, int y1, int x2, int y2) {
    if (x2 - x1 < 2 && y2 - y1 < 2) return;
    const int x = (x1 + x2) / 2, y = (y1 + y2) / 2;
    midpoint(x1, y1, x, y1, x2, y1);
    midpoint(x2, y1, x2, y, x2, y2);
    midpoint(x1, y2, x, y2, x2, y2);
    midpoint(x1, y1, x1, y, x1, y2);
    if (out.pixels[static_cast<std::size_t>(y) * 640 + x] == 0) {
      const int c = (at(x1, y1) + at(x2, y1) + at(x2, y2) + at(x1, y2)) / 4;
      put(x, y, c < 1 ? 1 : c);
      ++out.set_by_centre;
    }
    split(x1, y1, x, y);
    split(x, y1, x2, y);
    split(x, y, x2, y2);
    split(x1, y, x, y2);
  }
};

}  // namespace

Plasma make_plasma(std::uint32_t seed, int draws_before) {
  Builder b{Generator(seed), {}};
  for (int k = 0; k < draws_before; ++k) b.gen.draw();
  b.out.pixels.assign(640 * 480, 0);
  const std::pair<int, int> corners[] = {{0, 0}, {639, 0}, {639, 479}, {0, 479}};
  for (auto [x, y] : corners) b.put(x, y, 1 + b.below(252));
  b.split(0, 0, 639, 479);
  return std::move(b.out);
}

std::vector<int> phrase_order(std::uint32_t seed, int draws_before, int count) {
  Generator g(seed);
  for (int k = 0; k < draws_before; ++k) g.draw();
  std::vector<int> order(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) order[static_cast<std::size_t>(i)] = i;
  for (int i = 0; i < count; ++i) {
    const int j = g.below(count);
    std::swap(order[static_cast<std::size_t>(i)], order[static_cast<std::size_t>(j)]);
  }
  return order;
}

}  // namespace reference
