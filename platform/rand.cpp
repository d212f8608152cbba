// The DOS C library's generator: s = s * 22695477 + 1 (mod 2^32), draws of 15 bits.
#include "platform/rand.h"

#include <cstdint>

#include "platform/dos.h"
#include "platform/machine.h"

namespace {
constexpr std::uint32_t kStartState = 1;  // as if srand(1), the C library's start
std::uint32_t state = kStartState;
}  // namespace

void pc::reset_generator() {
  state = kStartState;
}

void dos_srand(unsigned seed) {
  pc::interrupt_point();
  state = seed;
}

int dos_rand() {
  pc::interrupt_point();
  state = state * 22695477u + 1u;
  return static_cast<int>((state >> 16) & 0x7FFF);
}
