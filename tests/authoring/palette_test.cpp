/*
 * Pins the viewer's 256-colour table in its 6-bit and 8-bit forms, and the search that maps an
 * 8-bit colour to a table entry. The tests share no state and check sampled entries, the step from
 * one form to the other, and which entries the search may return.
 */
#include "authoring/palette.h"

#include <gtest/gtest.h>

#include "authoring/title.h"

namespace authoring {
namespace {

TEST(Palette, ShowsWhatTheDacHoldsAfterStartUp) {
  struct Case {
    int entry;
    Rgb six;
  };
  const Case cases[] = {
      {0, {0, 0, 0}},      {1, {53, 11, 53}},   {32, {53, 11, 22}},  {33, {53, 12, 21}},
      {96, {22, 43, 21}},  {129, {21, 43, 53}}, {192, {53, 11, 53}}, {193, {10, 10, 10}},
      {194, {53, 53, 53}}, {196, {10, 58, 10}}, {198, {63, 63, 0}},  {199, {0, 0, 0}},
      {200, {8, 8, 8}},    {230, {38, 38, 38}}, {249, {57, 57, 57}}, {251, {0, 63, 0}},
      {255, {63, 63, 63}},
  };
  for (const Case& c : cases) EXPECT_EQ(viewer_palette_6bit()[c.entry], c.six) << c.entry;
}

TEST(Palette, EightBitFormGivesTheDacValueBack) {
  for (int i = 0; i < 256; ++i) {
    const Rgb six = viewer_palette_6bit()[i], eight = viewer_palette_8bit()[i];
    EXPECT_EQ(eight.r >> 2, six.r);
    EXPECT_EQ(eight.g >> 2, six.g);
    EXPECT_EQ(eight.b >> 2, six.b);
  }
  // Dropping two bits would also accept 252 for a full 63, so white is pinned at 255 separately.
  EXPECT_EQ(viewer_palette_8bit()[255], (Rgb{255, 255, 255}));
}

TEST(Palette, NearestColourUsesOnlyEntriesThatNeverMove) {
  struct Case {
    Rgb colour;
    int entry;
    double distance;
  };
  const Case cases[] = {
      {{255, 0, 0}, 195, 0},      // the slot comes before the fixed red
      {{255, 255, 255}, 255, 0},  //
      {{0, 0, 0}, 199, 0},        // NEGRO before 250
      {{153, 153, 153}, 230, 0},  // grey 38 widened is 154; 153 is one off
      {{214, 45, 214}, -1, -1},   // a ring colour has no near match
  };
  // The sign of distance picks the check. 214, 45, 214 drops to 53, 11, 53, which entries 1 and
  // 192 hold, yet the search must stay far from it.
  for (const Case& c : cases) {
    double d = 0;
    const int entry = nearest_fixed_entry(c.colour.r, c.colour.g, c.colour.b, &d);
    EXPECT_GE(entry, kFirstFixedEntry);
    if (c.distance >= 0) {
      EXPECT_EQ(entry, c.entry) << int{c.colour.r};
      EXPECT_LE(d, 2.0);
    } else {
      EXPECT_GT(d, 50.0);
    }
  }
}

}  // namespace
}  // namespace authoring
