/*
 * Pins down the whole-number arithmetic that sizes and places a 640 x 480 picture, as tables of
 * plain numbers that need no display. One table gives desktop sizes with the start-up scale
 * expected for each, the other drawable sizes with the rectangle the picture must fill. Each row
 * becomes a test of its own, and most rows sit at or near a point where the answer changes.
 */
#include "platform/window/window_geometry.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

using pc::window::Rect;

struct ScaleCase {
  int width, height, scale;
};
void PrintTo(const ScaleCase& c, std::ostream* os) {
  *os << c.width << "x" << c.height;
}

class DefaultScale : public testing::TestWithParam<ScaleCase> {};

// Both dimensions must fit: 1920 x 1050 leaves 1632 x 892 at 85%, and twice the picture is 960
// high, so the scale stays 1.
TEST_P(DefaultScale, LargestMultipleWithin85Percent) {
  const ScaleCase& c = GetParam();
  EXPECT_EQ(pc::window::default_scale(c.width, c.height), c.scale) << c.width << " x " << c.height;
}

INSTANTIATE_TEST_SUITE_P(Desktops, DefaultScale,
                         testing::Values(ScaleCase{1920, 1050, 1},  // 1080p less a panel
                                         ScaleCase{1920, 1200, 2}, ScaleCase{2560, 1440, 2},
                                         ScaleCase{3840, 2160, 3}, ScaleCase{5120, 2880, 5},
                                         ScaleCase{7680, 4320, 7},
                                         ScaleCase{1080, 1920, 1},  // portrait
                                         ScaleCase{1506, 1130, 2},  // exactly 85% of 1280 x 960
                                         ScaleCase{1505, 1130, 1},
                                         // Smaller than the picture, or unknown: never 0.
                                         ScaleCase{640, 480, 1}, ScaleCase{0, 0, 1},
                                         ScaleCase{-1, -1, 1}));

struct LetterboxCase {
  int width, height;
  Rect box;
};
void PrintTo(const LetterboxCase& c, std::ostream* os) {
  *os << c.width << "x" << c.height;
}

class Letterbox : public testing::TestWithParam<LetterboxCase> {};

// For 1920 x 1080 the height allows 2x, giving 1280 x 960; half of the 640 and 120 left over makes
// the corner 320, 60. An odd remainder rounds down, as 639 to 319.
TEST_P(Letterbox, WholeMultipleCentred) {
  const LetterboxCase& c = GetParam();
  EXPECT_EQ(pc::window::letterbox(c.width, c.height), c.box) << c.width << " x " << c.height;
}

INSTANTIATE_TEST_SUITE_P(
    Drawables, Letterbox,
    testing::Values(LetterboxCase{640, 480, {0, 0, 640, 480}},
                    LetterboxCase{1280, 960, {0, 0, 1280, 960}},
                    LetterboxCase{1920, 1080, {320, 60, 1280, 960}},
                    LetterboxCase{1279, 959, {319, 239, 640, 480}},  // just short of 2x
                    LetterboxCase{1000, 1000, {180, 260, 640, 480}},
                    LetterboxCase{2560, 1600, {320, 80, 1920, 1440}},  // HiDPI drawable
                    // Below 640 x 480 the picture shrinks to fit, keeping its shape.
                    LetterboxCase{320, 240, {0, 0, 320, 240}},
                    LetterboxCase{400, 240, {40, 0, 320, 240}},
                    LetterboxCase{320, 400, {0, 80, 320, 240}}, LetterboxCase{1, 1, {0, 0, 1, 1}},
                    LetterboxCase{0, 0, {}}, LetterboxCase{-5, 100, {}}));

}  // namespace
