// The title readers, PNG and BMP: refused in words, or 640 x 480 indices.
// A BMP's pixels alone are 300 KB, too much for a seed: a BMP that ends before
// its pixels do is also read with the rest made up of zeros.
#include <stdexcept>
#include <vector>

#include "authoring/title.h"
#include "fuzz/fuzz_support.h"

namespace {

void convert(std::span<const std::uint8_t> data) {
  try {
    const authoring::TitlePicture title = authoring::convert_title(data, "fuzz");
    fuzz::check(title.pixels.size() == 640 * 480, "a title of the wrong size");
    if (!title.kept_indices) {
      for (std::uint8_t v : title.pixels)
        fuzz::check(v == 0 || v >= 193, "a mapped pixel on an entry that moves");
    }
  } catch (const std::runtime_error&) {
  }
}

std::uint32_t le(const std::uint8_t* p, int bytes) {
  std::uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = v << 8 | p[i];
  return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  convert({data, size});
  if (size >= 54 && data[0] == 'B' && data[1] == 'M') {
    const std::uint64_t stride = (640 * std::uint64_t{le(data + 28, 2)} / 8 + 3) / 4 * 4;
    const std::uint64_t end = le(data + 10, 4) + stride * 480;
    if (end > size && end <= (4u << 20)) {
      std::vector<std::uint8_t> padded(data, data + size);
      padded.resize(static_cast<std::size_t>(end), 0);
      convert(padded);
    }
  }
  return 0;
}
