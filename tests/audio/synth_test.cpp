// The SoundFont is read where it cannot be heard: at registration or on the
// loading thread, never on the audio thread, whose every read would be a gap.
// Needs a General MIDI SoundFont (scripts/setup.sh installs one).
#include "platform/audio/synth.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/audio/mixer.h"
#include "platform/audio/soundfont.h"
#include "platform/audio/xmi_parser.h"
#include "tests/support/sanitizers.h"
#include "tests/support/xmi_fixture.h"

namespace {

using fixture::Bytes;

// Programs on three channels, one of them changed mid-song, drums, and a
// channel that plays without choosing a program; over and over.
Bytes band(std::uint8_t first, std::uint8_t second, std::uint8_t later) {
  // clang-format off
  return fixture::xdir_cat({fixture::ended({
      0xC0, first, 0xC1, second, 0xB0, 116, 0,
      0x90, 60, 100, 30, 0x91, 64, 100, 30, 0x99, 36, 100, 10, 0x92, 67, 100, 30, 20,
      0xC1, later, 0x91, 72, 100, 30, 40,
      0xB0, 117, 127})});
  // clang-format on
}

// Pulls the mix on a thread of its own, as the audio device does (but
// faster), for `seconds` of sound; true when any of it was not silence.
bool pull_on_audio_thread(double seconds) {
  bool heard = false;
  std::thread device([&] {
    std::vector<float> out(2 * 1024);
    for (int frames = 0; frames < seconds * audio::kSampleRate; frames += 1024) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      audio::render(out.data(), 1024);
      heard = heard || std::any_of(out.begin(), out.end(), [](float v) { return v != 0.0f; });
    }
  });
  device.join();
  return heard;
}

class SynthReads : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    path_ = audio::find_soundfont("");
    if (path_.empty()) GTEST_SKIP() << "no General MIDI SoundFont installed";
  }
  void TearDown() override { audio::stop_engine(); }
  std::string path_;
};

TEST_P(SynthReads, NoneOnTheAudioThread) {
  audio::Options options;
  options.soundfont = path_;
  options.load_in_background = GetParam();
  audio::start_engine(options);
  const audio::SoundFontReads before = audio::soundfont_reads();

  const Bytes first = band(0, 40, 73);
  audio::music_register(first.data(), static_cast<std::uint32_t>(first.size()));
  audio::music_start(0);
  // The driver plays from the start, loaded or not.
  EXPECT_EQ(audio::music_status(), 1);
  // Heard once loaded: within a minute of sound even on a loaded machine.
  bool heard = false;
  for (int tries = 0; tries < 120 && !heard; ++tries) heard = pull_on_audio_thread(0.5);
  EXPECT_TRUE(heard);
  EXPECT_EQ(audio::music_status(), 1);

  // A second song, while the synth is loaded: its instruments read at registration.
  const Bytes second = band(24, 56, 81);
  audio::music_register(second.data(), static_cast<std::uint32_t>(second.size()));
  audio::music_start(0);
  EXPECT_TRUE(pull_on_audio_thread(1.0));

  const audio::SoundFontReads after = audio::soundfont_reads();
  EXPECT_GT(after.total, before.total);
  EXPECT_EQ(after.on_audio_thread, before.on_audio_thread);
}

INSTANTIATE_TEST_SUITE_P(Loading, SynthReads, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& p) {
                           return std::string(p.param ? "OnItsOwnThread" : "AtRegistration");
                         });

// Music started while the synth still loads waits for it: its first note,
// struck at once and held a quarter of a second, is heard, and the status
// stays 1 meanwhile. Loading takes a few tens of milliseconds at least.
TEST_F(SynthReads, NotesStartedBeforeItIsReadySoundOnceItIs) {
  audio::Options options;
  options.soundfont = path_;
  options.load_in_background = true;
  audio::start_engine(options);
  const Bytes one_note = fixture::xdir_cat({fixture::ended({0xC0, 0, 0x90, 60, 110, 30, 0x1E})});
  audio::music_register(one_note.data(), static_cast<std::uint32_t>(one_note.size()));
  audio::music_start(0);
  bool heard = false;
  for (int tries = 0; tries < 120 && !heard && audio::music_status() == 1; ++tries) {
    heard = pull_on_audio_thread(0.1);
  }
  EXPECT_TRUE(heard);
}

TEST(SynthReadsControl, AnUnpreparedProgramChangeReadsWhereItIsMade) {
  const std::string path = audio::find_soundfont("");
  if (path.empty()) GTEST_SKIP() << "no General MIDI SoundFont installed";
  audio::Synth synth(path);
  ASSERT_TRUE(synth.audible());
  const audio::SoundFontReads before = audio::soundfont_reads();
  {
    const audio::AudioThreadScope audio_thread;
    synth.send(0xC0, 19, 0);
    synth.send(0x90, 60, 100);
    std::vector<float> out(2 * 512);
    synth.render(out.data(), 512);
  }
  EXPECT_GT(audio::soundfont_reads().on_audio_thread, before.on_audio_thread);
}

TEST(SynthSilence, NothingRenderedOnceTheTailsHaveDied) {
  const std::string path = audio::find_soundfont("");
  if (path.empty()) GTEST_SKIP() << "no General MIDI SoundFont installed";
  audio::Synth synth(path);
  ASSERT_TRUE(synth.audible());
  const Bytes image = fixture::xdir_cat({fixture::ended({0xC0, 0, 0x90, 60, 100, 10, 10})});
  synth.prepare(audio::xmi::parse_image(image.data(), image.size()));
  std::vector<float> out(2 * 1024);
  const auto block_sounds = [&] {
    synth.render(out.data(), 1024);
    return std::any_of(out.begin(), out.end(), [](float v) { return v != 0.0f; });
  };
  synth.send(0x90, 60, 100);
  EXPECT_TRUE(block_sounds());
  synth.send(0x80, 60, 0);
  int blocks = 0;
  while (block_sounds() && blocks < 1000) ++blocks;
  EXPECT_LT(blocks, 1000) << "the release and the tails never die";
  for (int i = 0; i < 20; ++i) EXPECT_FALSE(block_sounds());
  // The next note sounds at once.
  synth.send(0x90, 64, 100);
  EXPECT_TRUE(block_sounds());
}

// Limits the address space to what is mapped now and `room` more.
void leave_room(std::size_t room) {
  unsigned long pages = 0;
  std::FILE* statm = std::fopen("/proc/self/statm", "r");
  if (statm == nullptr || std::fscanf(statm, "%lu", &pages) != 1) std::_Exit(3);
  std::fclose(statm);
  const rlimit limit{pages * static_cast<unsigned long>(sysconf(_SC_PAGESIZE)) + room,
                     RLIM_INFINITY};
  if (setrlimit(RLIMIT_AS, &limit) != 0) std::_Exit(3);
}

// Short of address space FluidSynth is not given the work, which it may not
// survive: the music falls silent, saying so, and stays silent. Each case
// runs in a child process of its own, whose address space it limits.
TEST(SynthMemory, ShortOfRoomTheMusicFallsSilentAndSaysSo) {
#ifdef QUIRVAN_UNDER_ASAN
  GTEST_SKIP() << "the sanitizer's shadow memory takes more than any limit here";
#endif
  const std::string path = audio::find_soundfont("");
  if (path.empty()) GTEST_SKIP() << "no General MIDI SoundFont installed";
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        leave_room(std::size_t{8} << 20);
        const audio::Synth synth(path);
        std::fputs(synth.complaint().c_str(), stderr);  // the driver says it with the first music
        std::_Exit(synth.audible() ? 1 : 0);
      },
      ::testing::ExitedWithCode(0), "not enough memory to load the SoundFont .*; music is silent");
  EXPECT_EXIT(
      {
        audio::Synth synth(path);
        if (!synth.audible()) std::_Exit(2);
        leave_room(std::size_t{8} << 20);
        const Bytes image = band(0, 40, 73);
        synth.prepare(audio::xmi::parse_image(image.data(), image.size()));
        synth.send(0xC0, 19, 0);  // would read an instrument where it is played
        synth.send(0x90, 60, 100);
        std::vector<float> out(2 * 1024);
        synth.render(out.data(), 1024);
        std::_Exit(std::any_of(out.begin(), out.end(), [](float v) { return v != 0.0f; }) ? 1 : 0);
      },
      ::testing::ExitedWithCode(0),
      "not enough memory for the SoundFont's instruments; music is silent");
}

// The rule both synthesizers, the desktop's and the page's, stop by.
TEST(QuietBlocks, AsleepAfterTwoSilentBlocksWithNoVoiceUntilAMessage) {
  struct Block {
    float sample;
    bool voices;
    bool asleep_after;
  };
  const std::vector<Block> blocks = {
      {0.5f, true, false},
      {0.0f, true, false},  // a voice still sounds
      {1e-7f, false, false},
      {0.0f, false, true},  // a tail under the last bit, then nothing
  };
  audio::QuietBlocks quiet;
  std::vector<float> out(2 * 64);
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    std::fill(out.begin(), out.end(), 0.0f);
    out.back() = blocks[i].sample;
    quiet.rendered(out.data(), 64, blocks[i].voices);
    EXPECT_EQ(quiet.asleep(), blocks[i].asleep_after) << "block " << i;
  }
  quiet.wake();
  EXPECT_FALSE(quiet.asleep());
  // One audible sample, even the last of the block, keeps it running.
  out.back() = 1e-5f;
  quiet.rendered(out.data(), 64, false);
  quiet.rendered(out.data(), 64, false);
  EXPECT_FALSE(quiet.asleep());
}

}  // namespace
