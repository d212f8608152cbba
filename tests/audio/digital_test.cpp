// The digital-audio driver: clip length at the mix rate, and no click where a
// clip ends or is cut.
#include "platform/audio/digital.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/audio/mixer.h"

namespace {

std::vector<std::uint8_t> constant(std::size_t count, std::uint8_t value) {
  return std::vector<std::uint8_t>(count, value);
}

TEST(DigitalClip, LastsAsLongAtTheMixRate) {
  struct Case {
    int frequency;
    std::size_t count;
    std::size_t expected;
  };
  const Case cases[] = {{11025, 11025, 44100},
                        {22050, 1000, 2000},
                        {44100, 300, 300},
                        {8000, 800, 4410},
                        {11025, 1, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frequency);
    const auto in = constant(c.count, 200);
    const auto clip = audio::prepare_clip(in.data(), in.size(), c.frequency);
    EXPECT_NEAR(static_cast<double>(clip.size()), static_cast<double>(c.expected), 2.0);
  }
}

TEST(DigitalClip, NothingToPlay) {
  const auto in = constant(100, 200);
  EXPECT_TRUE(audio::prepare_clip(in.data(), 0, 11025).empty());
  EXPECT_TRUE(audio::prepare_clip(nullptr, 100, 11025).empty());
  EXPECT_TRUE(audio::prepare_clip(in.data(), in.size(), 0).empty());
  EXPECT_TRUE(audio::prepare_clip(in.data(), in.size(), -11025).empty());
}

TEST(DigitalClip, SamplesAreCenteredOn128AndFadeAtTheEnd) {
  const auto in = constant(11025, 255);  // the loudest DC: the worst click
  const auto clip = audio::prepare_clip(in.data(), in.size(), 11025);
  ASSERT_GT(clip.size(), 4 * audio::kFadeFrames);
  EXPECT_NEAR(clip[clip.size() / 2], 127.0 / 128.0, 0.02);
  EXPECT_NEAR(clip[clip.size() - audio::kFadeFrames - 1], 127.0 / 128.0, 0.02);
  EXPECT_NEAR(clip.back(), 0.0, 0.01);
  for (std::size_t i = clip.size() - audio::kFadeFrames; i < clip.size(); ++i) {
    EXPECT_LE(std::fabs(clip[i]), std::fabs(clip[i - 1]) + 1e-6) << i;
  }
  const auto silence = constant(100, 128);
  for (float v : audio::prepare_clip(silence.data(), silence.size(), 44100)) EXPECT_EQ(v, 0.0f);
}

// Renders what the driver plays, frame by frame differences included.
std::vector<float> play(audio::Digital& d, std::size_t frames) {
  std::vector<float> out(frames, 0.0f);
  d.render(out.data(), frames);
  return out;
}

TEST(DigitalDriver, StopAndReplaceFadeInsteadOfCutting) {
  const std::vector<float> loud(10000, 0.8f);
  for (bool replace : {false, true}) {
    SCOPED_TRACE(replace ? "replaced" : "stopped");
    audio::Digital d;
    d.play(loud);
    const auto before = play(d, 1000);
    if (replace) {
      d.play(std::vector<float>(10000, 0.0f));
    } else {
      d.stop();
    }
    const auto after = play(d, 1000);
    EXPECT_FLOAT_EQ(before.back(), 0.8f);
    EXPECT_NEAR(after.front(), 0.8f, 0.01f);  // no step at the cut
    for (std::size_t i = 1; i < after.size(); ++i) {
      EXPECT_LE(std::fabs(after[i] - after[i - 1]), 0.8f / audio::kFadeFrames + 1e-5f) << i;
    }
    for (std::size_t i = audio::kFadeFrames; i < after.size(); ++i) EXPECT_EQ(after[i], 0.0f);
  }
}

// PlaySND stops before it plays, and two keys may come within one buffer: a
// second cut must leave the first one's tail fading, not drop it.
TEST(DigitalDriver, ASecondCutSoonAfterTheFirstStillFades) {
  const std::vector<float> loud(10000, 0.8f);
  const std::vector<float> quiet(10000, 0.0f);
  struct Case {
    const char* name;
    void (*cut)(audio::Digital&, const std::vector<float>&);
  };
  const Case cases[] = {
      {"replaced, then stopped",
       [](audio::Digital& d, const std::vector<float>& q) {
         d.play(q);
         d.stop();
       }},
      {"stopped, replaced, stopped",
       [](audio::Digital& d, const std::vector<float>& q) {
         d.stop();
         d.play(q);
         d.stop();
       }},
      {"replaced twice",
       [](audio::Digital& d, const std::vector<float>& q) {
         d.play(q);
         d.play(q);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    audio::Digital d;
    d.play(loud);
    play(d, 1000);
    c.cut(d, quiet);
    const auto after = play(d, 1000);
    EXPECT_NEAR(after.front(), 0.8f, 0.01f);
    for (std::size_t i = 1; i < after.size(); ++i) {
      EXPECT_LE(std::fabs(after[i] - after[i - 1]), 0.8f / audio::kFadeFrames + 1e-5f) << i;
    }
    for (std::size_t i = audio::kFadeFrames; i < after.size(); ++i) EXPECT_EQ(after[i], 0.0f);
  }
}

// A sound that cuts another comes in as the other goes out: no step either way.
TEST(DigitalDriver, ACutByALoudSoundDoesNotStep) {
  audio::Digital d;
  d.play(std::vector<float>(10000, 0.8f));
  const auto before = play(d, 1000);
  d.play(std::vector<float>(10000, -0.8f));
  const auto after = play(d, 1000);
  float step = std::fabs(after.front() - before.back());
  for (std::size_t i = 1; i < after.size(); ++i)
    step = std::max(step, std::fabs(after[i] - after[i - 1]));
  EXPECT_LE(step, 2 * 0.8f / audio::kFadeFrames + 1e-4f);
  EXPECT_FLOAT_EQ(after.back(), -0.8f);
  // A sound that starts on silence starts as it is.
  audio::Digital fresh;
  fresh.play(std::vector<float>(100, 0.8f));
  EXPECT_FLOAT_EQ(play(fresh, 1).front(), 0.8f);
}

TEST(DigitalDriver, EndsWithItsClip) {
  audio::Digital d;
  d.play(std::vector<float>(500, 0.25f));
  EXPECT_TRUE(d.playing());
  const auto out = play(d, 1000);
  EXPECT_FALSE(d.playing());
  EXPECT_FLOAT_EQ(out[499], 0.25f);
  EXPECT_EQ(out[500], 0.0f);
}

// 0688h copies the samples: the system may free or reuse its buffer at once.
TEST(DigitalDriver, PlaysACopyOfTheCallersSamples) {
  auto samples = constant(2000, 255);
  audio::digi_play(samples.data(), static_cast<std::uint16_t>(samples.size()), 44100);
  samples.assign(samples.size(), 0);
  std::vector<float> out(2 * 1000);
  audio::render(out.data(), 1000);
  EXPECT_GT(out[2 * 500], 0.5f);
  audio::digi_stop();
}

}  // namespace
