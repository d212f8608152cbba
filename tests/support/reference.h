// Independent models for the tests: the DOS compilers' generator and the plasma
// it gives, written from the formulas rather than from the viewer's code.
#pragma once

#include <cstdint>
#include <vector>

namespace reference {

struct Generator {
  std::uint32_t s;
  explicit Generator(std::uint32_t seed) : s(seed) {}
  int draw() {
    s = s * 22695477u + 1u;
    return static_cast<int>((s >> 16) & 0x7FFF);
  }
  // A draw below n: signed 32-bit product, truncating division, low 16 bits.
  int below(int n) { return static_cast<std::int16_t>((std::int64_t{draw()} * n) / 32768); }
};

// A seed whose first draw is below 2 as asked: 0 gives the search bound 46340, 1 gives -1.
std::uint32_t seed_with_first_half(int half);

struct Plasma {
  std::vector<std::uint8_t> pixels;  // 640 x 480, top row first
  long set_by_adjust = 0;
  long set_by_centre = 0;
  long draws = 0;
};
Plasma make_plasma(std::uint32_t seed, int draws_before = 0);

// The phrase order for `count` phrases, after `draws_before` draws of the seed.
std::vector<int> phrase_order(std::uint32_t seed, int draws_before, int count);

}  // namespace reference
