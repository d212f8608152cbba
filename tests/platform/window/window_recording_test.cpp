// Shift+F12 in a real window, under a virtual X server: the recording holds
// the frames the window showed, each one, and the sound it played, sample for
// sample as SDL's disk audio driver wrote it; the title says "recording" and
// then where the video went; leaving while it records finishes the video.
// Skipped when the machine has no Xvfb or xdotool.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/audio/wav_writer.h"
#include "tests/support/outputs.h"
#include "tests/support/video.h"
#include "tests/support/viewer.h"

namespace {

namespace fs = std::filesystem;

// As the present counter hashes what the window shows.
std::uint64_t hash_rgb(const std::vector<std::uint8_t>& rgb) {
  std::uint64_t hash = 14695981039346656037ull;
  for (const std::uint8_t byte : rgb) hash = (hash ^ byte) * 1099511628211ull;
  return hash;
}

std::vector<std::uint64_t> read_hashes(const fs::path& log) {
  std::vector<std::uint64_t> hashes;
  std::ifstream in(log);
  for (std::string line; std::getline(in, line);) {
    const std::uint64_t hash = std::stoull(line, nullptr, 16);
    // The window drawn again with nothing new (exposed, redrawn) is no new frame.
    if (hashes.empty() || hashes.back() != hash) hashes.push_back(hash);
  }
  return hashes;
}

std::vector<std::int16_t> as_samples(const std::string& bytes) {
  std::vector<std::int16_t> samples(bytes.size() / 2);
  std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
  return samples;
}

// What the disk driver wrote, as the recording keeps it: 16-bit.
std::vector<std::int16_t> played(const fs::path& raw) {
  const std::string bytes = support::read_file(raw);
  std::vector<float> floats(bytes.size() / sizeof(float));
  std::memcpy(floats.data(), bytes.data(), floats.size() * sizeof(float));
  std::vector<std::int16_t> samples;
  for (const float f : floats) samples.push_back(audio::to_pcm16(f));
  return samples;
}

// Runs the sample issue in a window of its own X server, recording with
// --recording=mkv into DIR/videos, the sound through SDL's disk driver into
// DIR/audio.raw and a hash of each frame shown into DIR/shown.txt; `keys` is
// the shell that presses keys once the menu shows ($window is the window).
// False when the run could not be made.
bool run_window(const fs::path& dir, const std::string& keys) {
  fs::copy_file(SAMPLE_ISSUE, dir / "QUIRVAN1.DAT");
  fs::create_directories(dir / "config");
  std::ofstream(dir / "config" / "user-dirs.dirs")
      << "XDG_VIDEOS_DIR=\"" << (dir / "videos").string() << "\"\n";
  std::ofstream(dir / "run.sh")
      << "cd '" << dir.string() << "' || exit 3\n"
      << "mkfifo keys || exit 3\n"
      << "SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=audio.raw XDG_CONFIG_HOME=\"$PWD/config\""
      << " XDG_STATE_HOME=\"$PWD/state\" LD_PRELOAD='" << PRESENT_COUNTER << "'"
      << " QUIRVAN_FRAME_HASHES=shown.txt '" << support::viewer_binary()
      << "' --console=terminal --scale=1 --recording=mkv < keys > out 2> err &\n"
      << "viewer=$!\nexec 3> keys\nprintf S >&3\n"
      << "window=$(timeout 20 '" XDOTOOL "' search --sync --name '^QUIRVAN$'"
      << " | head -n 1) || exit 4\n"
      << "key() { '" XDOTOOL "' key --window \"$window\" \"$@\"; }\n"
      << "title() { '" XDOTOOL "' getwindowname \"$window\"; }\n"
      // A slow machine is waited for, 20 s at most; a fast one is not.
      << "until_titled() {\n"
      << "  i=0; while [ $i -lt 200 ] && ! title | grep -q \"$1\"; do sleep 0.1; i=$((i + 1)); "
         "done\n"
      << "}\n"
      << "sleep 1; key a\n"
      << keys << "exit 0\n";
  const std::string command =
      "'" XVFB_RUN "' -a -s '-screen 0 1024x768x24' sh '" + (dir / "run.sh").string() + "'";
  const int raw = std::system(command.c_str());
  return WIFEXITED(raw) && WEXITSTATUS(raw) == 0;
}

TEST(WindowRecording, HoldsTheFramesShownAndTheSoundPlayed) {
  if (std::string(XVFB_RUN).empty() || std::string(XDOTOOL).empty())
    GTEST_SKIP() << "needs xvfb-run and xdotool";
  const fs::path dir = support::fresh_dir("window_recording");
  // The menu's music under way, its palette turning every tick; then a section.
  ASSERT_TRUE(run_window(dir,
                         "sleep 2; key shift+F12\n"
                         "until_titled recording\n"
                         "title > title1\n"
                         "sleep 1.5; key Down\n"
                         "sleep 1; key Return\n"
                         "sleep 2; key shift+F12\n"
                         "until_titled written\n"
                         "title > title2\n"
                         "kill \"$viewer\"; wait \"$viewer\"\n"))
      << support::read_file(dir / "err");

  const fs::path video = dir / "videos" / "quirvan-0001.mkv";
  EXPECT_EQ(support::read_file(dir / "title1"), "QUIRVAN - recording\n");
  EXPECT_EQ(support::read_file(dir / "title2"),
            "QUIRVAN - recording written to " + video.string() + "\n");
  EXPECT_NE(support::read_file(dir / "err")
                .find("quirvan: recording written to " + video.string() + "\n"),
            std::string::npos)
      << support::read_file(dir / "err");
  ASSERT_TRUE(fs::exists(video));

  const std::vector<std::uint64_t> shown = read_hashes(dir / "shown.txt");
  if (shown.empty()) GTEST_SKIP() << "the window presents through the GPU here";
  support::DecodedFrames frames(video, 640, 480);
  std::vector<std::uint8_t> rgb;
  ASSERT_TRUE(frames.next(rgb));
  const auto first = std::find(shown.begin(), shown.end(), hash_rgb(rgb));
  ASSERT_NE(first, shown.end()) << "the first frame recorded was never shown";
  // Every frame shown from then on, none left out: the machine was idle.
  std::size_t recorded = 1;
  for (auto next = first + 1; frames.next(rgb); ++next, ++recorded) {
    ASSERT_NE(next, shown.end()) << "frame " << recorded;
    ASSERT_EQ(hash_rgb(rgb), *next) << "frame " << recorded;
  }
  EXPECT_GT(recorded, 60u);  // six seconds of the palette turning every tick

  // The sound is a stretch of what the device played, every sample of it.
  const std::vector<std::int16_t> sound = as_samples(support::decoded_sound(video));
  const std::vector<std::int16_t> device = played(dir / "audio.raw");
  ASSERT_GT(sound.size(), 44100u * 2 * 4);
  const auto loud = std::find_if(sound.begin(), sound.end(), [](std::int16_t s) { return s != 0; });
  ASSERT_NE(loud, sound.end()) << "the recording is silent";
  const auto into = static_cast<std::size_t>(loud - sound.begin());
  bool found = false;
  for (std::size_t at = into; at + sound.size() - into <= device.size() && !found; at += 2) {
    found = std::equal(sound.begin(), sound.end(), device.begin() + static_cast<long>(at - into));
  }
  EXPECT_TRUE(found) << "the recorded sound is not what the device played";
}

}  // namespace

TEST(WindowRecording, LeavingWhileRecordingFinishesTheVideo) {
  if (std::string(XVFB_RUN).empty() || std::string(XDOTOOL).empty())
    GTEST_SKIP() << "needs xvfb-run and xdotool";
  const fs::path dir = support::fresh_dir("window_recording_exit");
  ASSERT_TRUE(run_window(dir,
                         "sleep 1; key shift+F12\n"
                         "until_titled recording\n"
                         "sleep 2; key F10\n"
                         "wait \"$viewer\"\n"))
      << support::read_file(dir / "err");
  const fs::path video = dir / "videos" / "quirvan-0001.mkv";
  EXPECT_NE(support::read_file(dir / "err")
                .find("quirvan: recording written to " + video.string() + "\n"),
            std::string::npos)
      << support::read_file(dir / "err");
  // Whole: its pictures and sound read to the end, F10's farewell sound in it.
  const support::FrameTimes times = support::frame_times(video);
  ASSERT_FALSE(times.start.empty());
  EXPECT_GT(times.start.back() + times.length.back(), 2000);
  EXPECT_GT(support::decoded_sound(video).size(), 44100u * 4 * 2);
}
