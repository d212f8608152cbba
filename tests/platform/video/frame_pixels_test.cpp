// A screen picture turned into an encoder's frame: BT.709 colours, chroma
// averaged over each 2 x 2 block, whole-number scaling, the text screen in
// the middle on black.
#include "platform/video/frame_pixels.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "platform/screen_picture.h"

namespace {

// Converts small made-up screen pictures to an encoder's pixel layouts and checks chosen samples
// against values worked out by hand. The helper here builds a 640-pixel-wide picture whose pixels
// all have colour number 0, so one colour gives a uniform screen; tests that need a pattern then
// change the pixels. Planes holds the buffers for the YUV conversion, while the BGR tests pass a
// plain byte vector. Heights of 480 fill the frame and 400 leaves bars.
pc::ScreenPicture picture(int height, std::vector<pc::Rgb8> colours) {
  pc::ScreenPicture p;
  p.width = 640;
  p.height = height;
  p.pixels.assign(static_cast<std::size_t>(640 * height), 0);
  p.colour_count = static_cast<int>(colours.size());
  for (std::size_t i = 0; i < colours.size(); ++i) p.colours[i] = colours[i];
  return p;
}

struct Planes {
  explicit Planes(int scale)
      : width(640 * scale),
        height(480 * scale),
        y(static_cast<std::size_t>(width * height)),
        cb(y.size() / 4),
        cr(y.size() / 4) {}
  std::uint8_t* data[3] = {};
  int linesize[3] = {};
  // The order of these members matters: width and height are set before y, whose size gives those
  // of cb and cr. At scale 1 y has 307200 samples and the others 76800 each.
  int width, height;
  std::vector<std::uint8_t> y, cb, cr;
  // The scale must be the one given to the constructor, since the buffers and line sizes follow
  // that one.
  void convert(const pc::ScreenPicture& p, int scale) {
    data[0] = y.data();
    data[1] = cb.data();
    data[2] = cr.data();
    linesize[0] = width;
    linesize[1] = linesize[2] = width / 2;
    pc::picture_to_yuv420(p, scale, data, linesize);
  }
};

struct ColourCase {
  const char* name;
  pc::Rgb8 rgb;
  int y, cb, cr;
};

class Colours : public testing::TestWithParam<ColourCase> {};

TEST_P(Colours, BecomeTheirBt709Values) {
  const ColourCase& c = GetParam();
  Planes planes(1);
  planes.convert(picture(480, {c.rgb}), 1);
  EXPECT_EQ(planes.y[1234], c.y);
  EXPECT_EQ(planes.cb[1234], c.cb);
  EXPECT_EQ(planes.cr[1234], c.cr);
}

// Luma runs from 16 to 235 and chroma from 16 to 240, with 128 for no colour. Red's luma is 16 +
// 219 x 0.2126 = 62.56, so 63.
INSTANTIATE_TEST_SUITE_P(Table, Colours,
                         testing::Values(ColourCase{"black", {0, 0, 0}, 16, 128, 128},
                                         ColourCase{"white", {255, 255, 255}, 235, 128, 128},
                                         ColourCase{"red", {255, 0, 0}, 63, 102, 240},
                                         ColourCase{"green", {0, 255, 0}, 173, 42, 26},
                                         ColourCase{"blue", {0, 0, 255}, 32, 240, 118}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(FramePixels, ChromaIsTheAverageOfItsFourPixelsRoundedOnce) {
  // Red and blue columns: each chroma sample sees two of each.
  pc::ScreenPicture p = picture(480, {{255, 0, 0}, {0, 0, 255}});
  // The width is even, so odd indices are odd columns on every row.
  for (std::size_t i = 1; i < p.pixels.size(); i += 2) p.pixels[i] = 1;
  Planes planes(1);
  planes.convert(p, 1);
  EXPECT_EQ(planes.y[0], 63);
  EXPECT_EQ(planes.y[1], 32);
  EXPECT_EQ(planes.cb[0], 171);  // (102.34 + 240) / 2 = 171.17
  EXPECT_EQ(planes.cr[0], 179);  // (240 + 117.73) / 2 = 178.87
}

TEST(FramePixels, ScalingRepeatsEachPixelAsASquare) {
  std::vector<pc::Rgb8> colours;
  // Red and blue differ in every colour, so swapping the two channels cannot pass.
  for (int i = 0; i < 256; ++i)
    colours.push_back({static_cast<std::uint8_t>(i), 0, static_cast<std::uint8_t>(255 - i)});
  pc::ScreenPicture p = picture(480, colours);
  // The number goes up by 7 to the right and by 129 (4481 modulo 256) downwards, so neighbours
  // differ and a shift by one pixel shows.
  for (std::size_t i = 0; i < p.pixels.size(); ++i)
    p.pixels[i] = static_cast<std::uint8_t>(i * 7 + i / 640);
  constexpr int kScale = 3;
  const int linesize = 640 * kScale * 4;
  std::vector<std::uint8_t> frame(static_cast<std::size_t>(linesize * 480 * kScale));
  pc::picture_to_bgr0(p, kScale, frame.data(), linesize);
  // Steps of 7 and 5 are no multiples of 3, so the samples reach every place within the 3 x 3
  // squares.
  for (int y = 0; y < 480 * kScale; y += 7) {
    for (int x = 0; x < 640 * kScale; x += 5) {
      const pc::Rgb8& c =
          p.colours[p.pixels[static_cast<std::size_t>(y / kScale * 640 + x / kScale)]];
      const std::size_t at = static_cast<std::size_t>(y * linesize + x * 4);
      ASSERT_EQ(frame[at], c.b) << x << "," << y;
      ASSERT_EQ(frame[at + 1], c.g) << x << "," << y;
      ASSERT_EQ(frame[at + 2], c.r) << x << "," << y;
    }
  }
}

TEST(FramePixels, TheTextScreenShowsInTheMiddleOnBlack) {
  const pc::ScreenPicture text = picture(400, {{0xAA, 0xAA, 0xAA}});
  // The 55h filling shows that the bars are really written black: 80 spare rows make 40 above and
  // 40 below.
  std::vector<std::uint8_t> frame(640 * 480 * 4, 0x55);
  pc::picture_to_bgr0(text, 1, frame.data(), 640 * 4);
  for (const int y : {0, 39, 40, 439, 440, 479}) {
    const bool inside = y >= 40 && y < 440;
    EXPECT_EQ(frame[static_cast<std::size_t>(y * 640 * 4 + 100)], inside ? 0xAA : 0) << y;
  }
  // Twice as large, the bars are 80 rows and the picture covers rows 80 to 879. Grey AAh gives 16
  // + 219 x 170 / 255 = 162. Chroma row 39 covers rows 78 and 79, still in the bar.
  Planes planes(2);
  planes.convert(text, 2);
  EXPECT_EQ(planes.y[79 * 1280], 16);
  EXPECT_EQ(planes.y[80 * 1280], 162);  // grey AA
  EXPECT_EQ(planes.cb[39 * 640], 128);
  EXPECT_EQ(planes.y[880 * 1280 - 1], 162);
  EXPECT_EQ(planes.y[880 * 1280], 16);
}

}  // namespace
