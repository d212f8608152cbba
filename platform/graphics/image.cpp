// Saving a screen area into an image buffer and putting it back.
//
// Layout: two little-endian 16-bit words, width - 1 and height - 1, then one
// byte per pixel, rows top down (4 + width * height bytes). The 16-colour
// modes use the same layout with pixel values 0 to 15.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

#include "platform/graphics.h"
#include "platform/graphics/library_state.h"
#include "platform/machine.h"

namespace {

void put_word(std::uint8_t* at, unsigned value) {
  at[0] = static_cast<std::uint8_t>(value & 0xFF);
  at[1] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
}

unsigned get_word(const std::uint8_t* at) {
  return at[0] | (static_cast<unsigned>(at[1]) << 8);
}

}  // namespace

// Port: an area that reaches past the screen is cut to its visible part, and the
// header gives the size of what was stored: nothing is ever written beyond
// 4 + 640 * 480 bytes. An area wholly off screen stores nothing.
void getimage(int left, int top, int right, int bottom, void* bitmap) {
  pc::interrupt_point();
  if (!gfx::state().active || bitmap == nullptr) return;
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
  left = std::max(left, 0);
  top = std::max(top, 0);
  right = std::min(right, pc::kScreenWidth - 1);
  bottom = std::min(bottom, pc::kScreenHeight - 1);
  if (left > right || top > bottom) return;
  const int width = right - left + 1;
  auto* out = static_cast<std::uint8_t*>(bitmap);
  put_word(out, static_cast<unsigned>(width - 1));
  put_word(out + 2, static_cast<unsigned>(bottom - top));
  out += 4;
  const std::uint8_t* page = pc::video().draw_page();
  for (int y = top; y <= bottom; ++y, out += width) {
    std::memcpy(out, page + y * pc::kScreenWidth + left, static_cast<std::size_t>(width));
  }
}

// Nothing is drawn when the left or top edge is off screen or the right edge
// is past the last column; rows below the last line are dropped.
void putimage(int left, int top, const void* bitmap, int op) {
  pc::interrupt_point();
  if (!gfx::state().active || bitmap == nullptr) return;
  const auto* in = static_cast<const std::uint8_t*>(bitmap);
  const long long width = get_word(in) + 1LL;
  const long long height = get_word(in + 2) + 1LL;
  if (left < 0 || top < 0 || top >= pc::kScreenHeight) return;
  if (left + width - 1 >= pc::kScreenWidth) return;
  const long long rows = std::min<long long>(height, pc::kScreenHeight - top);
  const std::uint8_t mask = static_cast<std::uint8_t>(gfx::state().max_colour);
  std::uint8_t* page = pc::video().draw_page();
  in += 4;
  for (long long y = 0; y < rows; ++y, in += width) {
    std::uint8_t* row = page + (top + y) * pc::kScreenWidth + left;
    if (op == COPY_PUT && mask == 0xFF) {
      std::memcpy(row, in, static_cast<std::size_t>(width));
      continue;
    }
    for (long long x = 0; x < width; ++x) {
      const std::uint8_t v = in[x] & mask;
      switch (op) {
        case XOR_PUT:
          row[x] ^= v;
          break;
        case OR_PUT:
          row[x] |= v;
          break;
        case AND_PUT:
          row[x] &= v;
          break;
        case NOT_PUT:
          row[x] = static_cast<std::uint8_t>(~v & mask);
          break;
        default:
          row[x] = v;
          break;
      }
    }
  }
  pc::video().touch();
}
