// The row operations of fit scaling, in the widest vectors the CPU has: two
// rows mixed byte by byte with 7-bit weights, and rows written into the
// window's pixels past the cache (the display server reads them next, and a
// frame is larger than the cache).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace pc::window {

// Four pixels of a widened row, from the eight entries at `base`.
struct FitBlock {
  std::int32_t base = 0;
  std::uint8_t offsets[4]{};  // 0 to 7
};

struct FitRows {
  const char* name;
  // out = a + (b - a) * w / 128, rounded down, byte by byte; each byte's own
  // weight (0 to 127) in `weights`.
  void (*blend_by_byte)(const std::uint8_t* a, const std::uint8_t* b, const std::int16_t* weights,
                        std::uint8_t* out, std::size_t count);
  // The same with one weight (1 to 127), into the window's pixels.
  void (*blend_to_window)(const std::uint8_t* a, const std::uint8_t* b, unsigned weight,
                          std::uint8_t* out, std::size_t count);
  void (*copy_to_window)(std::uint8_t* out, const std::uint8_t* from, std::size_t count);
  // out[2i] = even[i], out[2i + 1] = odd[i].
  void (*interleave)(const std::uint32_t* even, const std::uint32_t* odd, std::uint32_t* out,
                     std::size_t count);
  // Four pixels of `out` for each block; `from` readable to base + 7 of each.
  void (*gather)(const std::uint32_t* from, const FitBlock* blocks, std::size_t count,
                 std::uint32_t* out);
  // Once the frame is written: all of it in memory before the display server is told.
  void (*finish)();
};

// The best this CPU runs.
const FitRows& fit_rows();
// Every kind this CPU runs, the plainest first (for the tests).
std::vector<const FitRows*> all_fit_rows();

}  // namespace pc::window
