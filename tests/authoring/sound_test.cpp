/*
 * Checks the conversion of audio to unsigned 8-bit mono samples at 11025 Hz, and the errors for
 * input that cannot be used. File tests write a temporary file, pass its path to convert_sound and
 * remove it afterwards; the rounding and clipping test gives interleaved floats straight to
 * convert_samples. The tests share only the sine_wav helper, and refusals are judged by the text
 * of the std::runtime_error.
 */
#include "authoring/sound.h"

#include <gtest/gtest.h>
#include <sndfile.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <numbers>

#include "tests/support/outputs.h"

namespace authoring {
namespace {

namespace fs = std::filesystem;

// A sine WAV of `seconds` at `rate` with `channels` channels, 16-bit.
fs::path sine_wav(const std::string& name, double seconds, int rate, int channels) {
  // The process id keeps test processes running at the same time from overwriting each other's
  // files; within one process, name must differ.
  const fs::path path = fs::temp_directory_path() /
                        ("quirvan_sound_test_" + std::to_string(getpid()) + name + ".wav");
  SF_INFO info{};
  info.samplerate = rate;
  info.channels = channels;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
  EXPECT_NE(f, nullptr);
  // Zero seconds gives zero frames, so the result is a valid WAV with no audio.
  const auto frames = static_cast<std::size_t>(seconds * rate);
  std::vector<float> data(frames * static_cast<std::size_t>(channels));
  for (std::size_t i = 0; i < frames; ++i) {
    const float v =
        0.5f *
        static_cast<float>(std::sin(2 * std::numbers::pi * 440.0 * static_cast<double>(i) / rate));
    // Each channel gets the same value, so averaging to mono keeps the amplitude.
    for (int c = 0; c < channels; ++c)
      data[i * static_cast<std::size_t>(channels) + static_cast<std::size_t>(c)] = v;
  }
  // The count is in frames, not single values: a stereo buffer holds twice as many floats.
  sf_writef_float(f, data.data(), static_cast<sf_count_t>(frames));
  // Closing completes the header, so it must come before anything reads the path.
  sf_close(f);
  return path;
}

TEST(Sound, SineIsResampledToMonoEightBits) {
  const fs::path path = sine_wav("sine", 1.0, 44100, 2);
  const auto samples = convert_sound(path.string());
  fs::remove(path);
  EXPECT_NEAR(static_cast<double>(samples.size()), 11025, 2);
  const auto [lo, hi] = std::minmax_element(samples.begin(), samples.end());
  // Amplitude 0.5 around the unsigned middle 128.
  EXPECT_NEAR(*lo, 64, 3);
  EXPECT_NEAR(*hi, 192, 3);
  // One second holds 440 whole cycles, which cancel out, so a mean away from 128 would show an
  // offset.
  double sum = 0;
  for (auto s : samples) sum += s;
  EXPECT_NEAR(sum / static_cast<double>(samples.size()), 128, 1);
}

TEST(Sound, SamplesRoundToTheNearestAndClipInsteadOfWrapping) {
  struct Case {
    const char* name;
    std::vector<float> frames;
    int channels;
    std::vector<std::uint8_t> samples;
  };
  // A float v maps to 128 + 128 * v, so 3 * half is 1.5 steps, rounds to 2 and gives 130. The
  // stereo pair 1.0 and 0.5 averages 0.75, which is 96 steps and gives 224.
  const float half = 0.5f / 128;  // half a step of the 8-bit scale
  const Case cases[] = {
      {"silence and the extremes", {0.0f, -1.0f, 1.0f - 1.0f / 128}, 1, {128, 0, 255}},
      {"past full scale", {1.0f, 1.7f, -1.01f, -3.0f}, 1, {255, 255, 0, 0}},
      {"halves round away from the middle", {half, -half, 3 * half}, 1, {129, 127, 130}},
      {"stereo is averaged", {0.5f, -0.5f, 1.0f, 0.5f}, 2, {128, 224}},
  };
  for (const Case& c : cases) {
    // With the source already at kSoundRate there is one sample per frame, so the values can be
    // compared exactly.
    EXPECT_EQ(convert_samples(c.frames, c.channels, kSoundRate, "x"), c.samples) << c.name;
  }
  // A full-scale square wave rings when resampled: the peaks clip at 0 and 255.
  std::vector<float> square(4410);
  for (std::size_t i = 0; i < square.size(); ++i) square[i] = (i / 100) % 2 == 0 ? 1.0f : -1.0f;
  const auto out = convert_samples(square, 1, 44100, "square");
  ASSERT_NEAR(static_cast<double>(out.size()), 1102.5, 2);
  for (std::size_t i = 0; i < out.size(); ++i) {
    const std::size_t phase = i % 25;  // 100 input samples, 25 output samples, a half period
    // The five samples at either side of each edge are left out, since the filter smears the jump
    // there. The tail after 44 half periods starts at output 1100 and is short enough to fall in
    // the skipped part too.
    if (phase >= 5 && phase < 20) {
      EXPECT_TRUE((i / 25) % 2 == 0 ? out[i] >= 240 : out[i] <= 15) << i << ": " << int{out[i]};
    }
  }
}

TEST(Sound, OwnWavComesBackByteForByte) {
  // The odd count makes the WAV data chunk need a pad byte, which must not come back as a sample.
  // Since 7 and 256 share no factor, the first 256 samples take every byte value once.
  std::vector<std::uint8_t> samples(1001);
  for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<std::uint8_t>(i * 7);
  const fs::path path =
      fs::temp_directory_path() / ("quirvan_sound_test_own" + std::to_string(getpid()) + ".wav");
  support::write_file(path, sound_wav(samples));
  EXPECT_EQ(convert_sound(path.string()), samples);
  fs::remove(path);
}

TEST(Sound, RefusesWhatTheViewerCannotPlay) {
  struct Case {
    const char* name;
    double seconds;
    const char* words;
  };
  // The second row fixes the limit: 66150 - 615 = 65535 samples. The excess is 0.056 s, shown
  // rounded to 0.1.
  const Case cases[] = {
      {"empty", 0, "no samples"},
      {"too long", 6.0, "66150 samples (6.0 s) at 11025 Hz, 615 samples (0.1 s) too long"},
  };
  for (const Case& c : cases) {
    const fs::path path = sine_wav(c.name, c.seconds, 11025, 1);
    try {
      convert_sound(path.string());
      ADD_FAILURE() << c.name;
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(path.string() + ": "), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.words), std::string::npos) << e.what();
    }
    // ADD_FAILURE records without throwing, so the file is removed whether or not the conversion
    // was refused.
    fs::remove(path);
  }
  EXPECT_THROW(convert_sound("/nonexistent/sound.wav"), std::runtime_error);
}

// A FLAC header found by fuzzing: its frame count, over the sample rate, is
// some 10^19 samples. Refused in words before anything is read or allocated.
TEST(Sound, AbsurdDeclaredLengthIsRefusedInWords) {
  const std::vector<std::uint8_t> flac = {
      0x66, 0x4C, 0x61, 0x43, 0x00, 0x00, 0x00, 0x22, 0x10, 0x00, 0x10, 0x00, 0x00, 0x00,
      0x00, 0x00, 0x00, 0x00, 0x00, 0x5D, 0x00, 0xF0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
      0x19, 0x23, 0x3B, 0xBB, 0x40, 0xA3, 0x99, 0x93, 0x90, 0x00, 0x01, 0x90, 0x1D, 0xD0,
      0x05, 0x30, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x1C,
  };
  const fs::path path = fs::temp_directory_path() /
                        ("quirvan_sound_test_absurd" + std::to_string(getpid()) + ".flac");
  support::write_file(path, flac);
  // Only std::runtime_error is caught: a std::bad_alloc or std::length_error from sizing a buffer
  // by the declared length would escape and fail the test.
  try {
    convert_sound(path.string());
    ADD_FAILURE() << "converted";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("too long"), std::string::npos) << e.what();
  }
  fs::remove(path);
}

}  // namespace
}  // namespace authoring
