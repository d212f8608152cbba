// Fit scaling drawn in one pass from the picture's indices gives what SDL's
// whole zoom and linear stretch of the same picture gave: the same pixel
// wherever a row or a column is a source pixel's own, and within one step of
// 255 in each byte where a pixel mixes four (SDL rounds once, after both
// steps; the one pass rounds after each). Surfaces only; no display.
#include "platform/window/window_fit.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <ostream>
#include <vector>

#include "platform/machine.h"
#include "platform/window/window_fit_rows.h"
#include "platform/window/window_geometry.h"

namespace {

struct FitSize {
  int width, height;
};
void PrintTo(const FitSize& s, std::ostream* os) {
  *os << s.width << "x" << s.height;
}

class FitScaling : public testing::TestWithParam<FitSize> {};

TEST_P(FitScaling, DrawsWhatSdlsZoomAndStretchDrew) {
  const FitSize size = GetParam();
  // A page of every kind of neighbour, and colours that fill every byte.
  std::vector<std::uint8_t> page(pc::kPageBytes);
  std::uint32_t seed = 7;
  for (auto& p : page) p = static_cast<std::uint8_t>((seed = seed * 1103515245u + 12345u) >> 24);
  for (int y = 100; y < 200; ++y)
    for (int x = 0; x < pc::kScreenWidth; ++x)
      page[static_cast<std::size_t>(y) * 640 + x] = x / 3 % 2;
  std::array<std::uint32_t, 256> colours{};
  for (auto& c : colours) c = (seed = seed * 1103515245u + 12345u) | 0xFF000000u;

  // As the surface path drew it through SDL: the picture, zoomed whole, then stretched.
  SDL_Surface* picture = SDL_CreateRGBSurfaceWithFormat(0, pc::kScreenWidth, pc::kScreenHeight, 32,
                                                        SDL_PIXELFORMAT_ARGB8888);
  ASSERT_NE(picture, nullptr);
  for (int y = 0; y < pc::kScreenHeight; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(picture->pixels) +
                                                 y * picture->pitch);
    for (int x = 0; x < pc::kScreenWidth; ++x)
      row[x] = colours[page[static_cast<std::size_t>(y) * 640 + x]];
  }
  const int zoom = pc::window::fit_prescale({0, 0, size.width, size.height});
  SDL_Surface* zoomed = SDL_CreateRGBSurfaceWithFormat(
      0, pc::kScreenWidth * zoom, pc::kScreenHeight * zoom, 32, SDL_PIXELFORMAT_ARGB8888);
  SDL_Surface* sdl =
      SDL_CreateRGBSurfaceWithFormat(0, size.width, size.height, 32, SDL_PIXELFORMAT_ARGB8888);
  ASSERT_NE(zoomed, nullptr);
  ASSERT_NE(sdl, nullptr);
  ASSERT_EQ(SDL_BlitScaled(picture, nullptr, zoomed, nullptr), 0);
  ASSERT_EQ(SDL_SoftStretchLinear(zoomed, nullptr, sdl, nullptr), 0);

  std::vector<std::uint32_t> ours(static_cast<std::size_t>(size.width) * size.height);
  pc::window::FitScaler scaler;
  scaler.draw(page.data(), colours, ours.data(), size.width, size.height, size.width);

  const std::vector<pc::window::FitTap> columns =
      pc::window::fit_taps(pc::kScreenWidth, zoom, size.width);
  const std::vector<pc::window::FitTap> rows =
      pc::window::fit_taps(pc::kScreenHeight, zoom, size.height);
  long exact = 0, off_by_one = 0;
  for (int y = 0; y < size.height; ++y) {
    const auto* theirs = reinterpret_cast<const std::uint32_t*>(
        static_cast<std::uint8_t*>(sdl->pixels) + y * sdl->pitch);
    for (int x = 0; x < size.width; ++x) {
      const std::uint32_t a = theirs[x], b = ours[static_cast<std::size_t>(y) * size.width + x];
      if (a == b) {
        ++exact;
        continue;
      }
      const bool four = rows[static_cast<std::size_t>(y)].weight != 0 &&
                        columns[static_cast<std::size_t>(x)].weight != 0;
      bool near = four;
      for (int shift = 0; shift < 32 && near; shift += 8)
        near = std::abs(static_cast<int>((a >> shift) & 0xFF) -
                        static_cast<int>((b >> shift) & 0xFF)) <= 1;
      ASSERT_TRUE(near) << "at " << x << ", " << y << ": SDL " << std::hex << a << ", ours " << b;
      ++off_by_one;
    }
  }
  // Rounding twice moves a mixed byte down by one in about one case of two; never more.
  EXPECT_GT(exact, 0);
  RecordProperty("off_by_one", static_cast<int>(off_by_one));
  SDL_FreeSurface(sdl);
  SDL_FreeSurface(zoomed);
  SDL_FreeSurface(picture);
}

// Windows and screens of no whole multiple, a shrunk one, and one past the largest zoom.
INSTANTIATE_TEST_SUITE_P(Sizes, FitScaling,
                         testing::Values(FitSize{1000, 750}, FitSize{1440, 1080}, FitSize{800, 600},
                                         FitSize{1366, 1024}, FitSize{2000, 1500},
                                         FitSize{500, 375}, FitSize{641, 481}, FitSize{4000, 3000}),
                         [](const testing::TestParamInfo<FitSize>& p) {
                           return std::to_string(p.param.width) + "x" +
                                  std::to_string(p.param.height);
                         });

// Each kind of row operation the CPU runs gives the same bytes as the sum
// itself, whatever the length and wherever the row starts.
TEST(FitRows, EveryKindGivesTheSumItself) {
  std::vector<std::uint8_t> a(5000), b(5000);
  std::vector<std::int16_t> weights(5000);
  std::uint32_t seed = 3;
  const auto next = [&] { return (seed = seed * 1103515245u + 12345u) >> 16; };
  for (std::size_t i = 0; i < a.size(); ++i) {
    a[i] = static_cast<std::uint8_t>(next());
    b[i] = static_cast<std::uint8_t>(next());
    weights[i] = static_cast<std::int16_t>(next() % 128);
  }
  a[0] = 0, b[0] = 255, a[1] = 255, b[1] = 0;  // the ends of the range
  const auto sum = [](int x, int y, int w) { return (x * (128 - w) + y * w) >> 7; };
  for (const pc::window::FitRows* rows : pc::window::all_fit_rows()) {
    SCOPED_TRACE(rows->name);
    for (const std::size_t start : {0u, 1u, 3u, 17u}) {
      for (const std::size_t count : {0u, 5u, 16u, 31u, 32u, 1000u, 4000u - 3}) {
        std::vector<std::uint8_t> out(count + 64, 0xAA);
        rows->blend_by_byte(&a[start], &b[start], &weights[start], &out[start], count);
        for (std::size_t i = 0; i < count; ++i)
          ASSERT_EQ(out[start + i], sum(a[start + i], b[start + i], weights[start + i])) << i;
        const unsigned weight = 1 + static_cast<unsigned>(count % 127);
        rows->blend_to_window(&a[start], &b[start], weight, &out[start], count);
        rows->finish();
        for (std::size_t i = 0; i < count; ++i)
          ASSERT_EQ(out[start + i], sum(a[start + i], b[start + i], static_cast<int>(weight))) << i;
        rows->copy_to_window(&out[start], &b[start], count);
        rows->finish();
        for (std::size_t i = 0; i < count; ++i) ASSERT_EQ(out[start + i], b[start + i]) << i;
        EXPECT_EQ(out[start + count], 0xAA) << "written past the end";
      }
    }
    // Colours and blends side by side, and four pixels a block picked from them.
    std::vector<std::uint32_t> even(37), odd(37), both(74 + 8);
    for (std::size_t i = 0; i < even.size(); ++i) {
      even[i] = next() << 16 | next();
      odd[i] = next() << 16 | next();
    }
    rows->interleave(even.data(), odd.data(), both.data(), even.size());
    for (std::size_t i = 0; i < even.size(); ++i) {
      ASSERT_EQ(both[2 * i], even[i]) << i;
      ASSERT_EQ(both[2 * i + 1], odd[i]) << i;
    }
    std::vector<pc::window::FitBlock> blocks(9);
    for (pc::window::FitBlock& block : blocks) {
      block.base = static_cast<std::int32_t>(next() % 70);
      for (auto& offset : block.offsets) offset = static_cast<std::uint8_t>(next() % 8);
    }
    std::vector<std::uint32_t> picked(blocks.size() * 4 + 1, 0xAAAAAAAA);
    rows->gather(both.data(), blocks.data(), blocks.size(), picked.data());
    for (std::size_t k = 0; k < blocks.size(); ++k) {
      for (std::size_t i = 0; i < 4; ++i)
        ASSERT_EQ(picked[4 * k + i], both[blocks[k].base + blocks[k].offsets[i]]) << k;
    }
    EXPECT_EQ(picked.back(), 0xAAAAAAAAu) << "written past the end";
  }
}

}  // namespace
