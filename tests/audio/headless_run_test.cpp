// The drivers as the viewer meets them, through the headless runner: the music
// loops at its own length on the sample clock, and the mix is the same on
// every run.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "authoring/issue_file.h"
#include "platform/audio/soundfont.h"
#include "tests/support/bytes.h"
#include "tests/support/outputs.h"
#include "tests/support/process.h"
#include "tests/support/viewer.h"
#include "tests/support/xmi_fixture.h"

namespace {

using fixture::Bytes;
using fixture::operator+;

// One second of music: a program change, one note, 120 intervals, the end.
authoring::Issue one_second_issue() {
  authoring::Issue issue;
  std::vector<std::uint8_t> beep;
  for (int i = 0; i < 4410; ++i) {
    beep.push_back(static_cast<std::uint8_t>(128 + 100 * std::sin(i * 0.2)));
  }
  issue.sounds.opening = beep;
  issue.sounds.farewell = issue.sounds.section_enter = issue.sounds.section_exit =
      issue.sounds.flash = Bytes(441, 128);
  issue.music[0] = fixture::xdir_cat({fixture::ended({0xC0, 0, 0x90, 60, 110, 60, 0x78})});
  issue.title = Bytes(640 * 480, 0);
  issue.phrases = {"uno"};
  issue.sections = {{"Musica", "texto\n", 0, 0}};
  return issue;
}

struct ViewerRun {
  std::vector<int> starts;  // ticks of each 0702
  std::vector<std::uint8_t> wav;
  std::string err;  // standard error, whole
};

ViewerRun run_viewer(const std::string& dir, const std::string& name,
                     const std::vector<std::string>& options = {},
                     const authoring::Issue& on = one_second_issue(), int ticks = 100) {
  const std::string issue = dir + "/issue.dat";
  const std::string script = dir + "/script.txt";
  const std::string trace = dir + "/" + name + ".trace";
  const std::string wav = dir + "/" + name + ".wav";
  support::write_file(issue, authoring::write_issue(on));
  support::write_file(script, "key s\nticks " + std::to_string(ticks) + "\n");
  std::vector<std::string> args = {"--headless", "--script=" + script, "--file=" + issue,
                                   "--trace=" + trace, "--audio-out=" + wav};
  args.insert(args.end(), options.begin(), options.end());
  const support::Outcome outcome = support::run_viewer(args);
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  ViewerRun run;
  for (const auto& line : support::parse_trace(support::read_file(trace))) {
    if ((" " + line.what).find(" call=0702 ") == std::string::npos) continue;
    run.starts.push_back(static_cast<int>(line.tick));
  }
  const std::string samples = support::read_file(wav);
  run.wav.assign(samples.begin(), samples.end());
  run.err = outcome.err;
  return run;
}

double rms(const std::vector<std::uint8_t>& wav, double from_s, double to_s) {
  const auto first = static_cast<std::size_t>(from_s * 44100),
             last = static_cast<std::size_t>(to_s * 44100);
  double sum = 0;
  for (std::size_t f = first; f < last; ++f) {
    const std::size_t at = 44 + 4 * f;
    if (at + 2 > wav.size()) return 0;
    const auto v = static_cast<std::int16_t>(support::u16(wav, at));
    sum += static_cast<double>(v) * v;
  }
  return std::sqrt(sum / static_cast<double>(last - first));
}

TEST(HeadlessAudio, MusicLoopsAtItsLengthAndTheMixRepeats) {
  const std::string dir = support::fresh_dir("audio_run").string();
  const ViewerRun first = run_viewer(dir, "a");
  const ViewerRun second = run_viewer(dir, "b");

  // 100 ticks are 5.5 s: the start and five restarts, each 19 ticks after the
  // last (18 ticks are 0.989 s, 19 are 1.044 s).
  ASSERT_EQ(first.starts.size(), 6u);
  for (std::size_t i = 2; i < first.starts.size(); ++i) {
    EXPECT_EQ(first.starts[i] - first.starts[i - 1], 19) << i;
  }
  EXPECT_EQ(first.starts, second.starts);
  EXPECT_EQ(first.wav, second.wav);

  ASSERT_GT(first.wav.size(), 44u + 4u * 44100u * 5u);
  EXPECT_GT(rms(first.wav, 0.0, 0.3), 3000.0);  // the opening sound
  if (!audio::find_soundfont("").empty()) {
    // The note, alone: some 84 through FluidR3 Mono, 100 or more through the large FluidR3.
    EXPECT_GT(rms(first.wav, 0.5, 1.0), 50.0);
  }
  std::filesystem::remove_all(dir);
}

TEST(HeadlessAudio, WithoutASoundFontTheMusicStillLoopsSilently) {
  const std::string dir = support::fresh_dir("audio_nosf").string();
  // A file that can be read but holds no SoundFont: one missing is a usage error.
  support::write_file(dir + "/none.sf2", "not a SoundFont");
  const ViewerRun run = run_viewer(dir, "a", {"--soundfont=" + dir + "/none.sf2"});
  // Our one line; nothing of FluidSynth's or of the glib under it.
  EXPECT_EQ(run.err, "quirvan: cannot load the SoundFont " + dir + "/none.sf2; music is silent\n");
  ASSERT_EQ(run.starts.size(), 6u);
  EXPECT_EQ(run.starts[5] - run.starts[4], 19);
  EXPECT_GT(rms(run.wav, 0.0, 0.3), 3000.0);  // the sound plays all the same
  // and nothing else: the fixture's sound is pure offset, whose slow return
  // through the output's DC filter is all there is, far below hearing.
  EXPECT_LT(rms(run.wav, 0.5, 1.0), 30.0);
  std::filesystem::remove_all(dir);
}

// --verbose lets the libraries speak, each line under our name.
TEST(HeadlessAudio, VerboseShowsWhatTheLibrariesSay) {
  const std::string dir = support::fresh_dir("audio_verbose").string();
  support::write_file(dir + "/none.sf2", "not a SoundFont");
  const ViewerRun run = run_viewer(dir, "a", {"--soundfont=" + dir + "/none.sf2", "--verbose"});
  EXPECT_NE(run.err.find("quirvan: fluidsynth: "), std::string::npos) << run.err;
  std::istringstream lines(run.err);
  for (std::string line; std::getline(lines, line);)
    EXPECT_TRUE(line.starts_with("quirvan: ")) << line;
  std::filesystem::remove_all(dir);
}

TEST(HeadlessAudio, VolumeScalesTheWholeMix) {
  const std::string dir = support::fresh_dir("audio_volume").string();
  const ViewerRun full = run_viewer(dir, "full");
  const ViewerRun half = run_viewer(dir, "half", {"--volume=50"});
  const ViewerRun none = run_viewer(dir, "none", {"--volume=0"});
  const double loud = rms(full.wav, 0.0, 0.3);
  ASSERT_GT(loud, 3000.0);
  EXPECT_NEAR(rms(half.wav, 0.0, 0.3) / loud, 0.5, 0.05);
  EXPECT_EQ(rms(none.wav, 0.0, 1.0), 0.0);
  std::filesystem::remove_all(dir);
}

// A loop with no time in it once held the clock for ever, and each interval
// fed the synthesizer thousands of notes: a minute took minutes of CPU. The
// driver stops such a sequence at its first interval, and says so once.
TEST(HeadlessAudio, MusicThatNeverWaitsStopsAtOnceAndCostsNoTime) {
  const std::string dir = support::fresh_dir("audio_never_waits").string();
  authoring::Issue issue = one_second_issue();
  issue.music[0] = fixture::xdir_cat(
      {fixture::ended({0xB0, 116, 0, 0xC0, 0, 0x90, 60, 100, 0, 0xB0, 117, 127})});
  rusage before{};
  getrusage(RUSAGE_CHILDREN, &before);
  const ViewerRun run = run_viewer(dir, "a", {}, issue, 1092);  // 60 s
  rusage after{};
  getrusage(RUSAGE_CHILDREN, &after);
  const auto seconds = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6;
  };
  const double cpu = seconds(after.ru_utime) - seconds(before.ru_utime) + seconds(after.ru_stime) -
                     seconds(before.ru_stime);
  // Some 0.5 s here; it was 22 s of music in 179 s. Generous for a loaded machine.
  EXPECT_LT(cpu, 30.0);
  EXPECT_EQ(run.starts.size(), 1u) << "its status turned 2 and the viewer restarted it";
  EXPECT_EQ(run.err,
            "quirvan: the music never waits (a loop with no time in it); it stops there\n");
  ASSERT_GE(run.wav.size(), 44u + 4u * 44100u * 59u);
  EXPECT_GT(rms(run.wav, 0.0, 0.3), 3000.0);  // the opening sound plays
  EXPECT_LT(rms(run.wav, 2.0, 59.0), 30.0);   // and then nothing: the burst's tails have died
  std::filesystem::remove_all(dir);
}

// The driver holds 32 notes. An organ chord of 33, held half a second: the
// 33rd used to take the first one's slot without its note-off, and that pipe
// sounded on until the music ended (-33 dBFS two seconds later, where
// FluidSynth's own player leaves -68).
TEST(HeadlessAudio, AThirtyThirdNoteLeavesNoNoteSounding) {
  if (audio::find_soundfont("").empty()) GTEST_SKIP() << "no General MIDI SoundFont installed";
  const std::string dir = support::fresh_dir("audio_33").string();
  authoring::Issue issue = one_second_issue();
  Bytes chord = {0xC0, 19};  // church organ: it sounds for as long as it is held
  for (std::uint8_t key = 40; key < 73; ++key) chord = chord + Bytes{0x90, key, 100, 60};
  // Then five seconds of nothing before the end.
  issue.music[0] =
      fixture::xdir_cat({chord + Bytes{0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x0F, 0xFF, 0x2F, 0x00}});
  const ViewerRun run = run_viewer(dir, "a", {}, issue, 80);
  ASSERT_EQ(run.starts.size(), 1u);
  EXPECT_GT(rms(run.wav, 0.1, 0.5), 300.0);  // the chord
  EXPECT_LT(rms(run.wav, 2.5, 4.0), 30.0);   // and, once it has ended, nothing
  std::filesystem::remove_all(dir);
}

}  // namespace
