/*
 * Checks that convert_title turns a 640 x 480 PNG or BMP into indices of the viewer's palette, or
 * throws a std::runtime_error that says what is wrong. Each test builds its picture in memory,
 * through encode_png, the library's own title writers or bytes laid out by hand, and then reads
 * the TitlePicture that comes back. Pictures already in the viewer's palette must keep their
 * indices, while other colours are mapped to its fixed entries, with error diffusion unless it is
 * switched off. Pixels run row by row from the top left, so x, y is found at y * 640 + x.
 */
#include "authoring/title.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

#include "authoring/issue_file.h"
#include "authoring/palette.h"
#include "platform/png_encoder.h"
#include "tests/support/bytes.h"

namespace authoring {
namespace {

constexpr std::size_t kPixels = 640 * 480;

// A PNG as another program would write it.
std::vector<std::uint8_t> encode_png(int w, int h, pc::png::Colour colour,
                                     const std::vector<std::uint8_t>& data,
                                     std::span<const pc::png::Rgb> palette = {},
                                     std::span<const std::uint8_t> alpha = {}) {
  pc::png::Image image = pc::png::image(w, h, colour, 8, data);
  image.palette = palette;
  image.alpha = alpha;
  std::vector<std::uint8_t> png;
  std::string error;
  // EXPECT and not ASSERT, since ASSERT returns without a value and this function must return one;
  // after a failure the caller goes on with whatever png holds.
  EXPECT_TRUE(pc::png::encode(image, png, error)) << error;
  return png;
}

std::vector<std::uint8_t> every_index() {
  std::vector<std::uint8_t> pixels(kPixels);
  // 31 is odd, so any 256 pixels in a row hold each index once. A row advances the pattern by 640
  // * 31 % 256 = 128, so row 0 starts at 0 and row 479 at 128: a picture read upside down would
  // not compare equal.
  for (std::size_t i = 0; i < kPixels; ++i) pixels[i] = static_cast<std::uint8_t>(i * 31 % 256);
  return pixels;
}

std::vector<std::uint8_t> prefix(std::vector<std::uint8_t> v, std::size_t n) {
  v.resize(n);
  return v;
}

TEST(Title, PicturesInTheViewersPaletteKeepTheirIndices) {
  const auto pixels = every_index();
  for (const auto& file : {title_png(pixels), make_title_bmp(pixels)}) {
    const TitlePicture t = convert_title(file, "title");
    EXPECT_TRUE(t.kept_indices);
    EXPECT_EQ(t.pixels, pixels);  // ring entries 1..192 included
  }
}

TEST(Title, ColoursMapToTheNearestFixedEntryAndTransparencyToZero) {
  std::vector<std::uint8_t> rgba(kPixels * 4, 0);  // transparent black
  for (std::size_t i = 0; i < kPixels; ++i) {
    if (i % 640 >= 320) {
      rgba[4 * i] = 250;  // nearly red
      rgba[4 * i + 3] = 255;
    }
  }
  // Column 500 lies in the opaque half, so this pixel has alpha 255 already and its distance
  // counts.
  const std::size_t odd = 100 * 640 + 500;  // one magenta pixel, far from any fixed entry
  rgba[4 * odd] = 214;
  rgba[4 * odd + 1] = 45;
  rgba[4 * odd + 2] = 214;
  // Alpha 100 of 255 on black. Were it taken as opaque it would become the black entry, 199, and
  // not 0.
  rgba[4 * (5 * 640 + 5) + 3] = 100;  // mostly transparent counts as transparent
  const TitlePicture t = convert_title(encode_png(640, 480, pc::png::Colour::rgba, rgba), "t.png");
  EXPECT_FALSE(t.kept_indices);
  EXPECT_EQ(t.pixels[0], 0);
  EXPECT_EQ(t.pixels[5 * 640 + 5], 0);
  EXPECT_EQ(t.pixels[400], 195);
  EXPECT_EQ(t.worst_x, 500);
  EXPECT_EQ(t.worst_y, 100);
  EXPECT_GT(t.worst_distance, 50);
}

// Red to yellow across the picture: the fixed colours hold only the two ends.
TEST(Title, GradientsKeepTheirShadesWithErrorDiffusion) {
  std::vector<std::uint8_t> rgb(kPixels * 3, 0);
  for (std::size_t i = 0; i < kPixels; ++i) {
    rgb[3 * i] = 255;
    // Green climbs from 0 at x 0 to exactly 255 at x 639, the same in each row; the multiplication
    // comes first, as x / 639 alone would be 0 until the last column.
    rgb[3 * i + 1] = static_cast<std::uint8_t>(i % 640 * 255 / 639);
  }
  const auto png = encode_png(640, 480, pc::png::Colour::rgb, rgb);
  const Palette& pal = viewer_palette_8bit();
  // The green of each block of 32 x 32 pixels, as given and as mapped.
  auto worst_block = [&](const TitlePicture& t, std::set<int>* shades) {
    int worst = 0;
    for (std::size_t bx = 0; bx < 20; ++bx) {
      for (std::size_t by = 5; by < 10; ++by) {
        int want = 0, got = 0;
        for (std::size_t y = by * 32; y < by * 32 + 32; ++y) {
          for (std::size_t x = bx * 32; x < bx * 32 + 32; ++x) {
            want += rgb[3 * (y * 640 + x) + 1];
            got += pal[t.pixels[y * 640 + x]].g;
          }
        }
        // A block has 32 * 32 = 1024 pixels, so this compares mean greens. Dithering is right only
        // on average, which a comparison pixel by pixel would not show.
        worst = std::max(worst, std::abs(want - got) / 1024);
        // Mean greens 0 to 255 fall into 16 steps of 16, so the set's size tells how many
        // different shades survived.
        shades->insert(got / 1024 / 16);
      }
    }
    return worst;
  };
  std::set<int> dithered_shades, nearest_shades;
  const TitlePicture dithered = convert_title(png, "t.png");
  EXPECT_TRUE(dithered.dithered);
  EXPECT_LE(worst_block(dithered, &dithered_shades), 8);
  EXPECT_GE(dithered_shades.size(), 14u);
  EXPECT_GT(dithered.mean_distance, 0);
  EXPECT_LE(dithered.worst_distance, 255);

  const TitlePicture nearest = convert_title(png, "t.png", {.dither = false});
  EXPECT_FALSE(nearest.dithered);
  EXPECT_GE(worst_block(nearest, &nearest_shades), 60);
  EXPECT_LE(nearest_shades.size(), 3u);  // bands
  // The shades furthest from both ends are 127 and 128, each 127 away from the nearer one.
  EXPECT_NEAR(nearest.worst_distance, 127.5, 1);
}

// A colour no mix of the fixed ones can make (cyan) beside mid grey: the
// error it leaves must not pile up and smear over the grey.
TEST(Title, ColoursOutsideTheFixedOnesDoNotSmearTheirNeighbours) {
  std::vector<std::uint8_t> rgb(kPixels * 3, 128);
  for (std::size_t i = 0; i < kPixels; ++i) {
    if (i % 640 < 320) rgb[3 * i] = 0, rgb[3 * i + 1] = rgb[3 * i + 2] = 255;
  }
  const TitlePicture t = convert_title(encode_png(640, 480, pc::png::Colour::rgb, rgb), "t");
  const Palette& pal = viewer_palette_8bit();
  // Each channel's mean over the grey's 16 columns next to the cyan, row by row.
  int worst = 0;
  for (std::size_t y = 0; y < 480; ++y) {
    for (int k = 0; k < 3; ++k) {
      int sum = 0;
      for (std::size_t x = 320; x < 336; ++x) {
        const Rgb c = pal[t.pixels[y * 640 + x]];
        sum += k == 0 ? c.r : k == 1 ? c.g : c.b;
      }
      // One pixel changed from 0 to 255 moves a mean of 16 by about 16. Each row is judged alone,
      // so a smear on a few rows is not averaged away.
      worst = std::max(worst, std::abs(sum / 16 - 128));
    }
  }
  EXPECT_LE(worst, 16);  // 42 when the error piles up
}

TEST(Title, IndexedPicturesInAnotherPaletteAreMapped) {
  const pc::png::Rgb palette[] = {{0, 0, 255}, {255, 255, 255}, {9, 9, 9}};  // blue, white, ...
  const std::uint8_t alpha[] = {255, 255, 0};  // ... and one hidden by tRNS
  std::vector<std::uint8_t> idx(kPixels, 0);
  idx[1] = 1;
  idx[2] = 2;
  const TitlePicture t =
      convert_title(encode_png(640, 480, pc::png::Colour::indexed, idx, palette, alpha), "t.png");
  EXPECT_FALSE(t.kept_indices);
  // The start palette has pure blue at 197 and again at 254; the lower entry is the one expected.
  EXPECT_EQ(t.pixels[0], 197);  // AZUL
  EXPECT_EQ(t.pixels[1], 255);
  EXPECT_EQ(t.pixels[2], 0);
  // The hidden entry's colour, 9, 9, 9, adds nothing to the error.
  EXPECT_EQ(t.worst_distance, 0);
}

TEST(Title, TrueColourBmpIsMapped) {
  const std::size_t header = 54;
  std::vector<std::uint8_t> bmp(header + kPixels * 3, 0);
  bmp[0] = 'B';
  bmp[1] = 'M';
  // The pixels start at 54, after a file header of 14 bytes and an info header of 40. The positive
  // height means that rows are stored from the bottom up, and a row of 640 * 3 = 1920 bytes needs
  // no padding to a multiple of 4.
  support::put32(bmp, 10, header);
  support::put32(bmp, 14, 40);
  support::put32(bmp, 18, 640);
  support::put32(bmp, 22, 480);
  bmp[26] = 1;
  bmp[28] = 24;
  // Pixels are stored as blue, green, red, so the third byte is the red one.
  bmp[header + 2] = 255;  // the first stored pixel is the bottom left: red
  const TitlePicture t = convert_title(bmp, "t.bmp");
  EXPECT_EQ(t.pixels[479 * 640], 195);
  EXPECT_EQ(t.pixels[0], 199);  // black
}

TEST(Title, RefusesWhatIsNotATitlePicture) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> file;
    const char* words;
  };
  // Both cut files keep their opening signature, so they are recognised and then fail later, each
  // with its own message. The BMP is also passed under a .png name: the bytes decide the format.
  const Case cases[] = {
      {"small PNG", encode_png(320, 200, pc::png::Colour::grey, std::vector<std::uint8_t>(64000)),
       "is 320 x 200, it must be 640 x 480"},
      {"cut BMP", prefix(make_title_bmp(every_index()), 5000), "ends before its pixels"},
      {"text", {'h', 'o', 'l', 'a'}, "not a PNG or BMP"},
      {"cut PNG", prefix(title_png(every_index()), 100), "cannot read the PNG"},
  };
  for (const Case& c : cases) {
    try {
      convert_title(c.file, "titulo.png");
      // Reached only if nothing was thrown; an exception that is not a std::runtime_error leaves
      // the loop and fails the test.
      ADD_FAILURE() << c.name;
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find("titulo.png: "), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.words), std::string::npos)
          << c.name << ": " << e.what();
    }
  }
}

}  // namespace
}  // namespace authoring
