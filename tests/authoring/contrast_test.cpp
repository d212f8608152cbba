// The legibility measure the exported pages choose their colours by.
#include "authoring/contrast.h"

#include <gtest/gtest.h>

namespace {

using authoring::Rgb;

TEST(Contrast, RatiosMatchTheGuidelinesFigures) {
  struct Case {
    Rgb a, b;
    double ratio;
  };
  const Case cases[] = {
      {{0, 0, 0}, {255, 255, 255}, 21.0},        // the widest
      {{255, 255, 255}, {0, 0, 0}, 21.0},        // either order
      {{119, 119, 119}, {255, 255, 255}, 4.48},  // the grey just short of 4.5
      {{118, 118, 118}, {255, 255, 255}, 4.54}, {{0, 0, 255}, {255, 255, 255}, 8.59},
      {{10, 20, 30}, {10, 20, 30}, 1.0},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(authoring::contrast_ratio(c.a, c.b), c.ratio, 0.01);
  }
}

TEST(Contrast, FaintColoursGiveWayToTheFallback) {
  const Rgb grey{215, 215, 215}, text{40, 40, 40};
  EXPECT_EQ(authoring::readable_colour({0, 0, 255}, grey, text), (Rgb{0, 0, 255}));
  EXPECT_EQ(authoring::readable_colour({255, 0, 0}, grey, text), text);
  EXPECT_EQ(authoring::readable_colour(grey, grey, text), text);
}

}  // namespace
