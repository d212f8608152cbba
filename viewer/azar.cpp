/*
 * Scales a generator value to a draw: 16384 with n 10 gives 163840 / 32768 = 5.
 */
#include "viewer/azar.h"

#include <cstdint>

#include "platform/dos.h"

short Azar(int n) {
  const auto producto = static_cast<std::int32_t>(static_cast<std::uint32_t>(dos_rand()) *
                                                  static_cast<std::uint32_t>(n));
  return static_cast<short>(producto / 32768);
}
