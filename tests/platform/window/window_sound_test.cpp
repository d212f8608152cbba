// The first music in a real window, recorded through SDL's disk audio driver,
// against a headless WAV of the same keys: with the synthesizer slow to load,
// the music waits for it and loses none of its first notes. Runs the viewer in
// a virtual X server of its own; skipped without Xvfb or a SoundFont.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/audio/soundfont.h"
#include "tests/support/outputs.h"
#include "tests/support/viewer.h"
#include "tests/support/x_server.h"
#include "tests/support/xmi_fixture.h"

namespace {

namespace fs = std::filesystem;
using fixture::Bytes;
using fixture::operator+;

constexpr int kRate = 44100;

// A loud chord at once, then a soft note every half second for ten seconds:
// longer than the recording, so that a restart cannot stand in for the start.
Bytes first_music() {
  Bytes events = {0xC0, 0, 0xB0, 7, 127};
  for (std::uint8_t key : {48, 55, 60, 64}) events = events + Bytes{0x90, key, 127, 48};
  events.push_back(60);
  for (int k = 0; k < 19; ++k) {
    events = events + Bytes{0x90, static_cast<std::uint8_t>(72 + k % 5), 40, 20, 60};
  }
  return fixture::xdir_cat({events + Bytes{0xFF, 0x2F, 0}});
}

// Loudness in 20 ms steps, left and right summed.
using Envelope = std::vector<double>;
constexpr int kStep = kRate / 50;

Envelope envelope(const std::vector<float>& stereo) {
  Envelope e(stereo.size() / 2 / kStep);
  for (std::size_t i = 0; i < e.size() * kStep; ++i) {
    e[i / kStep] += stereo[2 * i] * stereo[2 * i] + stereo[2 * i + 1] * stereo[2 * i + 1];
  }
  return e;
}

// The first step louder than the quietest the synthesizer is heard at.
std::size_t onset(const Envelope& e) {
  const auto it = std::find_if(e.begin(), e.end(), [](double v) { return v > 1e-3; });
  return static_cast<std::size_t>(it - e.begin());
}

std::vector<float> read_raw_float(const fs::path& path) {
  const std::string bytes = support::read_file(path);
  std::vector<float> out(bytes.size() / sizeof(float));
  std::memcpy(out.data(), bytes.data(), out.size() * sizeof(float));
  return out;
}

std::vector<float> read_wav16(const fs::path& path) {
  const std::string bytes = support::read_file(path);
  std::vector<float> out;
  for (std::size_t at = 44; at + 2 <= bytes.size(); at += 2) {
    std::int16_t v;
    std::memcpy(&v, bytes.data() + at, 2);
    out.push_back(static_cast<float>(v) / 32768.0f);
  }
  return out;
}

// Runs the viewer in a window of `x` in `dir` with `switches`, its sound going
// to recorded.raw through SDL's disk driver and the SoundFont two seconds late
// to open (the names of those opened go to opened.txt); S answers the
// disclaimer at once, and the run ends once the recording holds `seconds`.
void run_recorded(const support::XServer& x, const fs::path& dir, const std::string& switches,
                  int seconds) {
  const long bytes = static_cast<long>(seconds) * kRate * 2 * static_cast<long>(sizeof(float));
  const fs::path script = dir / "run.sh";
  std::ofstream(script) << "cd '" << dir.string() << "' || exit 3\n"
                        << "mkfifo keys || exit 3\n"
                        << "SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=recorded.raw"
                        << " LD_PRELOAD='" << SLOW_SOUNDFONT << "'"
                        << " QUIRVAN_SLOW_SOUNDFONT_MS=2000 QUIRVAN_SOUNDFONT_OPENED=opened.txt"
                        << " XDG_CONFIG_HOME='" << (dir / "config").string() << "'"
                        << " XDG_STATE_HOME='" << (dir / "state").string() << "'"
                        << " '" << support::viewer_binary() << "' --console=terminal --scale=1 "
                        << switches << " < keys > out 2> err &\n"
                        << "viewer=$!\nexec 3> keys\nprintf S >&3\n"
                        << "i=0\n"
                        << "while [ $i -lt 300 ] && [ \"$(stat -c %s recorded.raw 2>/dev/null"
                        << " || echo 0)\" -lt " << bytes << " ]; do\n"
                        << "  sleep 0.1; i=$((i + 1))\n"
                        << "done\n"
                        << "kill \"$viewer\"; wait \"$viewer\"\n"
                        << "exit 0\n";
  const int ran = std::system(("DISPLAY=" + x.display() + " sh '" + script.string() + "'").c_str());
  ASSERT_TRUE(WIFEXITED(ran) && WEXITSTATUS(ran) == 0) << script;
}

TEST(WindowSound, TheFirstMusicWaitsForItsSynthesizerAndLosesNoNote) {
  if (audio::find_soundfont("").empty()) GTEST_SKIP() << "no General MIDI SoundFont installed";
  const support::XServer x;
  if (!x.running()) GTEST_SKIP() << x.error();
  authoring::Issue issue = support::fixture_issue();
  issue.music[0] = first_music();
  const fs::path dir = support::fresh_dir("window_sound");
  support::write_issue_file(dir, authoring::write_issue(issue));

  // The headless WAV: D, so that the music is all there is to hear.
  const support::HeadlessRun headless =
      support::run_headless(issue, "key s\nticks 80\n", {"D", "--audio-out=first.wav"});
  ASSERT_EQ(headless.status, 0) << headless.err;
  const Envelope wanted = envelope(read_wav16(fs::path(headless.dir) / "first.wav"));

  // The window, the recording six seconds long.
  run_recorded(x, dir, "D", 6);
  EXPECT_FALSE(support::read_file(dir / "opened.txt").empty());
  const Envelope heard = envelope(read_raw_float(dir / "recorded.raw"));
  ASSERT_GE(heard.size(), 250u) << support::read_file(dir / "err");

  // Each from its first sound: the first second as the headless run has it.
  const std::size_t from_wanted = onset(wanted), from_heard = onset(heard);
  ASSERT_LT(from_wanted, wanted.size());
  ASSERT_LT(from_heard + 50, heard.size()) << "no music recorded";
  double total = 0, shared = 0;
  for (std::size_t k = 0; k < 50 && from_wanted + k < wanted.size(); ++k) {
    total += wanted[from_wanted + k];
    shared += std::min(wanted[from_wanted + k], heard[from_heard + k]);
  }
  EXPECT_GT(shared / total, 0.9) << "of the first second's energy; the first sound came "
                                 << from_heard * 20 << " ms into the recording";
  fs::remove_all(dir);
}

// With M the viewer plays no music: the synthesizer is not loaded ahead of it,
// and the SoundFont is never opened.
TEST(WindowSound, WithMTheSoundFontIsNeverOpened) {
  if (audio::find_soundfont("").empty()) GTEST_SKIP() << "no General MIDI SoundFont installed";
  const support::XServer x;
  if (!x.running()) GTEST_SKIP() << x.error();
  const fs::path dir = support::fixture_dir("window_sound_m");
  // Past the title: three seconds of the unheard mix, in which a loader would
  // long have opened it.
  run_recorded(x, dir, "D M", 3);
  EXPECT_FALSE(fs::exists(dir / "opened.txt")) << support::read_file(dir / "opened.txt");
  fs::remove_all(dir);
}

}  // namespace
