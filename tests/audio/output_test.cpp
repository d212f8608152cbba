// The mix and its headless output: headroom, the soft limit, 16-bit conversion,
// the WAV file, and music status in virtual time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/audio/mixer.h"
#include "platform/audio/output_stage.h"
#include "platform/audio/wav_writer.h"
#include "tests/support/bytes.h"
#include "tests/support/outputs.h"
#include "tests/support/xmi_fixture.h"

namespace {

// The sum keeps what goes over full scale; the output stage after it bends it back.
TEST(Mix, SumsWithHeadroom) {
  struct Case {
    float left, right, digital;
    float out_left, out_right;
  };
  const Case cases[] = {
      {0.0f, 0.0f, 0.0f, 0.0f, 0.0f},      {0.5f, -0.5f, 0.0f, 0.35f, -0.35f},
      {0.0f, 0.0f, 1.0f, 0.7f, 0.7f},      {1.0f, 1.0f, 1.0f, 1.4f, 1.4f},
      {-1.0f, -1.0f, -1.0f, -1.4f, -1.4f}, {1.0f, -1.0f, 0.5f, 1.05f, -0.35f},
  };
  for (const Case& c : cases) {
    const float music[2] = {c.left, c.right};
    float out[2];
    audio::mix(music, &c.digital, out, 1);
    EXPECT_NEAR(out[0], c.out_left, 1e-6);
    EXPECT_NEAR(out[1], c.out_right, 1e-6);
  }
}

TEST(OutputStage, LimitsSoftlyNeverPastFullScale) {
  struct Case {
    float in, low, high;
  };
  const Case cases[] = {
      {0.0f, 0.0f, 0.0f},    {0.5f, 0.5f, 0.5f},
      {-0.8f, -0.8f, -0.8f}, {0.9f, 0.85f, 0.9f},
      {1.4f, 0.95f, 1.0f},   {-1.4f, -1.0f, -0.95f},
      {100.0f, 0.99f, 1.0f}, {std::numeric_limits<float>::quiet_NaN(), 0.0f, 0.0f},
  };
  for (const Case& c : cases) {
    const float out = audio::soft_limit(c.in);
    EXPECT_GE(out, c.low) << c.in;
    EXPECT_LE(out, c.high) << c.in;
  }
  // Smooth: no value jumps past its neighbours.
  for (float x = 0.0f; x < 3.0f; x += 0.01f)
    EXPECT_LE(audio::soft_limit(x + 0.01f) - audio::soft_limit(x), 0.0100001f) << x;
}

TEST(OutputStage, TakesAwayAnOffsetAndGlidesToANewVolume) {
  audio::OutputStage stage;
  std::vector<float> block(2 * 44100, 0.3f);  // a second of pure offset
  stage.process(block.data(), 44100);
  EXPECT_LT(std::abs(block[2 * 44100 - 1]), 0.001f);

  audio::OutputStage loud;
  std::vector<float> tone(2 * 4410);
  for (std::size_t i = 0; i < 4410; ++i)
    tone[2 * i] = tone[2 * i + 1] = (i / 50) % 2 == 0 ? 0.5f : -0.5f;
  loud.process(tone.data(), 2205);
  loud.set_gain(0.0f);  // mute in the middle of a crest
  loud.process(tone.data() + 2 * 2205, 2205);
  float largest_step = 0.0f;
  for (std::size_t i = 2205; i < 2255; ++i)
    if ((i / 50) == ((i + 1) / 50))
      largest_step = std::max(largest_step, std::abs(tone[2 * i + 2] - tone[2 * i]));
  EXPECT_LT(largest_step, 0.01f);
  EXPECT_LT(std::abs(tone[2 * 4409]), 0.001f);
}

TEST(Mix, SixteenBitSamples) {
  struct Case {
    float in;
    std::int16_t out;
  };
  const Case cases[] = {{0.0f, 0},       {1.0f, 32767},
                        {-1.0f, -32767}, {2.0f, 32767},
                        {-7.0f, -32767}, {0.5f, 16384},
                        {-0.5f, -16384}, {std::numeric_limits<float>::quiet_NaN(), 0}};
  for (const Case& c : cases) EXPECT_EQ(audio::to_pcm16(c.in), c.out) << c.in;
}

using support::u16;
using support::u32;

std::int16_t sample(const std::vector<std::uint8_t>& b, std::size_t frame, int channel) {
  return static_cast<std::int16_t>(u16(b, 44 + 4 * frame + 2 * static_cast<std::size_t>(channel)));
}

std::string temp_path(const char* name) {
  return ::testing::TempDir() + name + std::to_string(::getpid()) + ".wav";
}

// No SoundFont, so the run needs none and the music is silent.
audio::Options silent_options(const std::string& wav) {
  return {"/nonexistent/quirvan-test.sf2", wav};
}

std::vector<std::uint8_t> render_sound_to_wav(const std::string& path) {
  audio::start_virtual(silent_options(path));
  // Half a second at 11,025 Hz of a 100 Hz square wave around the centre: no
  // DC for the output's filter to take away; sample 2,750 is mid-crest.
  std::vector<std::uint8_t> sound(5512);
  for (std::size_t i = 0; i < sound.size(); ++i) sound[i] = (i + 28) % 110 < 55 ? 255 : 1;
  audio::advance_to(1000);
  audio::digi_play(sound.data(), static_cast<std::uint16_t>(sound.size()), 11025);
  audio::advance_to(44100);
  audio::shutdown();
  audio::shutdown();  // twice is harmless
  const std::string wav = support::read_file(path);
  return {wav.begin(), wav.end()};
}

TEST(WavOutput, HeaderSizesAndTheSoundInPlace) {
  const std::string path = temp_path("quirvan-wav");
  const auto wav = render_sound_to_wav(path);
  ASSERT_EQ(wav.size(), 44u + 44100u * 4u);
  EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
  EXPECT_EQ(u32(wav, 4), wav.size() - 8);
  EXPECT_EQ(std::string(wav.begin() + 8, wav.begin() + 16), "WAVEfmt ");
  EXPECT_EQ(u32(wav, 16), 16u);
  EXPECT_EQ(u16(wav, 20), 1);  // PCM
  EXPECT_EQ(u16(wav, 22), 2);
  EXPECT_EQ(u32(wav, 24), 44100u);
  EXPECT_EQ(u32(wav, 28), 44100u * 4u);
  EXPECT_EQ(u16(wav, 32), 4);
  EXPECT_EQ(u16(wav, 34), 16);
  EXPECT_EQ(std::string(wav.begin() + 36, wav.begin() + 40), "data");
  EXPECT_EQ(u32(wav, 40), 44100u * 4u);

  EXPECT_EQ(sample(wav, 999, 0), 0);               // before the call
  EXPECT_GT(sample(wav, 1000 + 11000, 0), 20000);  // 0.7 x 127/128 of full scale
  EXPECT_EQ(sample(wav, 1000 + 11000, 0), sample(wav, 1000 + 11000, 1));
  const std::size_t end = 1000 + 22048;               // 5,512 samples x 4, give or take the filter
  EXPECT_LT(std::abs(sample(wav, end - 2, 0)), 400);  // faded, no click
  // What is left is the slow tail of the output's DC filter, far under a click.
  EXPECT_LT(std::abs(sample(wav, end + 200, 0)), 164);  // 0.5% of full scale
  std::remove(path.c_str());
}

TEST(WavOutput, SameInputsSameBytes) {
  const std::string a = temp_path("quirvan-wav-a");
  const std::string b = temp_path("quirvan-wav-b");
  EXPECT_EQ(render_sound_to_wav(a), render_sound_to_wav(b));
  std::remove(a.c_str());
  std::remove(b.c_str());
}

// The status 070Ch answers follows the audio rendered up to the moment asked.
TEST(VirtualTime, StatusTurnsTwoAtTheEndsFrame) {
  using fixture::operator+;
  audio::start_virtual(silent_options(""));
  const auto image = fixture::xdir_cat({fixture::ended({0x90, 60, 100, 4, 0x0A})});
  audio::music_register(image.data(), static_cast<std::uint32_t>(image.size()));
  EXPECT_EQ(audio::music_status(), 0);
  audio::advance_to(500);
  audio::music_start(0);
  EXPECT_EQ(audio::music_status(), 1);
  audio::advance_to(500 + 3675 - 1);  // interval 10 is 3,675 frames on
  EXPECT_EQ(audio::music_status(), 1);
  audio::advance_to(500 + 3675);
  EXPECT_EQ(audio::music_status(), 2);
  audio::music_start(0);
  EXPECT_EQ(audio::music_status(), 1);
  audio::music_stop();
  EXPECT_EQ(audio::music_status(), 0);
  audio::music_start(3);  // absent: nothing plays
  EXPECT_EQ(audio::music_status(), 0);
  const std::uint8_t garbage[] = {1, 2, 3};
  audio::music_register(garbage, sizeof garbage);
  audio::music_start(0);
  EXPECT_EQ(audio::music_status(), 0);
  audio::shutdown();
}

}  // namespace
