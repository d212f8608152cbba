// --video, run as a user runs it: each name its kind of file, the same bytes
// every run, a still screen costing nothing, the text screen's cursor
// blinking on time, and every mistake told before anything starts.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/outputs.h"
#include "tests/support/video.h"
#include "tests/support/viewer.h"

namespace {

namespace fs = std::filesystem;

// Runs the viewer as a separate program with --video and examines what it leaves: exit status,
// messages and the video file. A run takes place in a test folder and is driven by a script of
// keys and ticks such as this one, which passes through several screens. The files are then probed
// for their formats, frame times and sound length. Other tests make the run fail, through wrong
// options, an output that cannot be written or an absent video module, and check the status and
// the message. The module tests start an installed or copied viewer instead of the built one.
const std::vector<std::string> kTour = {"ticks 4",  "key s",     "ticks 10", "key space",
                                        "ticks 10", "key enter", "ticks 10", "key esc",
                                        "ticks 5",  "key f10"};

// Rounds to the nearest millisecond by adding half the divisor, with 1193182 cycles to a second.
// One tick of 65536 cycles is 54.9 ms and gives 55.
std::int64_t millisecond_of(std::uint64_t cycle) {
  return static_cast<std::int64_t>((cycle * 1000 + 1193182 / 2) / 1193182);
}

struct FormatCase {
  const char* name;
  const char* file;
  int scale;
  // The names probe_video() must report, compared as whole strings. A container's name may be a
  // list, and .mkv and .webm share one, so the codecs tell those two apart.
  const char *format, *video, *audio, *pixels;
  int width, height, rate;
};
void PrintTo(const FormatCase& c, std::ostream* os) {
  *os << c.name;
}

class Formats : public testing::TestWithParam<FormatCase> {};

TEST_P(Formats, TheNameChoosesTheKindAndTheSameRunGivesTheSameBytes) {
  const FormatCase& c = GetParam();
  const fs::path dir = support::fixture_dir("video_formats");
  const std::vector<std::string> options = {"--video=" + std::string(c.file),
                                            "--video-scale=" + std::to_string(c.scale),
                                            "--audio-out=run.wav"};
  const auto first = support::run_script(dir, kTour, "", options);
  ASSERT_EQ(first.status, 0) << first.err;
  // A run that succeeds must print nothing on standard error, the encoders' own messages included.
  EXPECT_EQ(first.err, "");
  // Read before the second run, which writes the same file name in the same folder.
  const std::string bytes = support::read_file(dir / c.file);
  ASSERT_EQ(support::run_script(dir, kTour, "", options).status, 0);
  // EXPECT_TRUE rather than EXPECT_EQ, so that a difference does not print two whole videos.
  EXPECT_TRUE(support::read_file(dir / c.file) == bytes);

  const support::VideoStreams s = support::probe_video(dir / c.file);
  EXPECT_EQ(s.format, c.format);
  EXPECT_EQ(s.video_codec, c.video);
  EXPECT_EQ(s.audio_codec, c.audio);
  EXPECT_EQ(s.pixel_format, c.pixels);
  EXPECT_EQ(s.width, c.width);
  EXPECT_EQ(s.height, c.height);
  EXPECT_EQ(s.sample_rate, c.rate);
  // The sound lasts as long as the WAV's, to within a codec's frame.
  const double wav_seconds = support::wav_samples(dir / "run.wav").size() / (4.0 * 44100);
  // Dividing by the file's own rate turns both lengths into seconds, so WebM's 48000 Hz sound can
  // be held against the WAV's 44100 Hz.
  const double seconds = support::decoded_sound(dir / c.file).size() / (4.0 * c.rate);
  // An AAC frame is 1024 samples, 23.2 ms at 44100 Hz, which just fits in this bound.
  EXPECT_NEAR(seconds, wav_seconds, 0.025);
}

// Run.WebM is written in mixed case to show that the ending is matched without regard to case. The
// scale of 2 turns 640 x 480 into 1280 x 960.
INSTANTIATE_TEST_SUITE_P(Table, Formats,
                         testing::Values(FormatCase{"mkv", "run.mkv", 1, "matroska,webm", "ffv1",
                                                    "flac", "bgr0", 640, 480, 44100},
                                         FormatCase{"mp4_twice_as_large", "run.mp4", 2,
                                                    "mov,mp4,m4a,3gp,3g2,mj2", "h264", "aac",
                                                    "yuv420p", 1280, 960, 44100},
                                         FormatCase{"webm", "Run.WebM", 1, "matroska,webm", "vp9",
                                                    "opus", "yuv420p", 640, 480, 48000}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(HeadlessVideo, AStillScreenCostsNothing) {
  // In 16 colours nothing turns: the title is one picture however long it shows.
  const fs::path dir = support::fixture_dir("video_still");
  const auto r =
      support::run_script(dir, {"key s", "ticks 100", "key f10"}, "", {"--video=still.mkv", "B"});
  ASSERT_EQ(r.status, 0) << r.err;
  const support::FrameTimes times = support::frame_times(dir / "still.mkv");
  // S is pressed before any tick, so the text screen takes up no time and gets no frame of its
  // own.
  ASSERT_EQ(times.start.size(), 1u);
  // 100 ticks of 65536 cycles are about 5493 ms, all of which the one frame has to last.
  EXPECT_GT(times.length[0], 5000);
}

TEST(HeadlessVideo, TheTextScreensCursorBlinksOnTime) {
  const fs::path dir = support::fixture_dir("video_blink");
  const auto r =
      support::run_script(dir, {"ticks 20", "key s", "ticks 2", "key f10"}, "", {"--video=b.mkv"});
  ASSERT_EQ(r.status, 0) << r.err;
  const support::FrameTimes times = support::frame_times(dir / "b.mkv");
  // On and off every 16 frames of the text mode's 70 Hz, until S at tick 20.
  std::vector<std::int64_t> blinks;
  // Half a blink is 1193182 x 16 / 70 = 272727 whole cycles. Five starts fit before tick 20, at
  // cycle 1310720: 0, 229, 457, 686 and 914 ms.
  for (std::uint64_t k = 0; k * 1193182 * 16 / 70 < 20 * 65536; ++k)
    blinks.push_back(millisecond_of(k * (1193182 * 16 / 70)));
  // Must be strictly more: the checks below read the first blinks.size() starts and the one after
  // them.
  ASSERT_GT(times.start.size(), blinks.size());
  EXPECT_EQ(std::vector<std::int64_t>(times.start.begin(), times.start.begin() + blinks.size()),
            blinks);
  // The frame after the last blink is the change of screen that S brings, at 1099 ms.
  EXPECT_EQ(times.start[blinks.size()], millisecond_of(20 * 65536));
}

struct MistakeCase {
  const char* name;
  std::vector<std::string> args;
  // A part of the message, looked for anywhere in standard error.
  const char* said;
};
void PrintTo(const MistakeCase& c, std::ostream* os) {
  *os << c.name;
}

class Mistakes : public testing::TestWithParam<MistakeCase> {};

TEST_P(Mistakes, AreUsageErrorsToldBeforeTheStart) {
  const MistakeCase& c = GetParam();
  const fs::path dir = support::fixture_dir("video_mistakes");
  // The script is there and valid, so the only thing wrong is what the case names.
  support::write_file(dir / "script.txt", "key s\nkey f10\n");
  const auto r = support::run_viewer(c.args, dir);
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
  EXPECT_EQ(r.out, "");  // not even the disclaimer
  // The refusal must come before the output is opened; not even an empty file may be left.
  EXPECT_FALSE(fs::exists(dir / "r.mkv"));
  EXPECT_FALSE(fs::exists(dir / "r.avi"));
}

// Each case breaks one rule and keeps the rest right. in_the_window leaves out --headless, so a
// check made too late would already have started the viewer proper.
INSTANTIATE_TEST_SUITE_P(
    Table, Mistakes,
    testing::Values(MistakeCase{"unknown_kind",
                                {"--headless", "--script=script.txt", "--video=r.avi"},
                                "a video file's name ends in .mkv, .mp4 or .webm"},
                    MistakeCase{"in_the_window", {"--video=r.mkv"}, "--video needs --headless"},
                    MistakeCase{
                        "scale_too_large",
                        {"--headless", "--script=script.txt", "--video=r.mkv", "--video-scale=5"},
                        "bad value in --video-scale=5"},
                    MistakeCase{"no_such_folder",
                                {"--headless", "--script=script.txt", "--video=none/r.mkv"},
                                "cannot write none/r.mkv"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(HeadlessVideo, AVideoThatCannotBeFinishedFailsTheRun) {
  const fs::path dir = support::fixture_dir("video_full");
  // /dev/full can be opened but fails each write as a full disk would, so the error comes during
  // the run and not at the start, unlike the missing folder above.
  fs::create_symlink("/dev/full", dir / "full.mkv");
  const auto r =
      support::run_script(dir, {"key s", "ticks 20", "key f10"}, "", {"--video=full.mkv"});
  // Any failing status will do here, but the message must name the file.
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.err.find("full.mkv"), std::string::npos) << r.err;
}

// The video module is found beside an installed viewer, and its absence is
// told, the run refused, where there is none.
TEST(VideoModule, AnInstalledViewerFindsItsOwn) {
  const fs::path prefix = support::fresh_dir("video_prefix");
  // flock lets one install at a time use the build folder, where cmake --install writes its
  // manifest, since tests may run side by side. The paths are in single quotes for the shell, and
  // the log is shown if the install fails.
  const std::string install = "flock '" BUILD_DIR "/install.lock' '" CMAKE_COMMAND
                              "' --install '" BUILD_DIR "' --prefix '" +
                              prefix.string() + "' > '" + (prefix / "install.log").string() +
                              "' 2>&1";
  ASSERT_EQ(std::system(install.c_str()), 0) << support::read_file(prefix / "install.log");
  const fs::path dir = support::fixture_dir("video_installed");
  support::write_file(dir / "script.txt", "key s\nticks 5\nkey f10\n");
  const auto r = support::run_program((prefix / "bin" / "quirvan").string(),
                                      {"--headless", "--script=script.txt", "--video=v.mkv"}, dir);
  EXPECT_EQ(r.status, 0) << r.err;
  // The codec proves that the installed viewer really loaded a module and encoded with it.
  EXPECT_EQ(support::probe_video(dir / "v.mkv").video_codec, "ffv1");
}

TEST(VideoModule, WithoutItAVideoIsAUsageError) {
  const fs::path dir = support::fixture_dir("video_no_module");
  fs::create_directories(dir / "bin");
  // Only the program is copied, so its new folder has no module beside it.
  fs::copy_file(support::viewer_binary(), dir / "bin" / "quirvan");
  support::write_file(dir / "script.txt", "key s\nkey f10\n");
  const auto r = support::run_program((dir / "bin" / "quirvan").string(),
                                      {"--headless", "--script=script.txt", "--video=v.mkv"}, dir);
  EXPECT_EQ(r.status, 2);
  // Looked for in two parts, so that the text between them is free to vary.
  EXPECT_NE(r.err.find("the video module"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("cannot be loaded"), std::string::npos) << r.err;
  // The module's absence is found before the output file is made.
  EXPECT_FALSE(fs::exists(dir / "v.mkv"));
  // Without a video the viewer needs no module.
  EXPECT_EQ(support::run_program((dir / "bin" / "quirvan").string(),
                                 {"--headless", "--script=script.txt"}, dir)
                .status,
            0);
}

}  // namespace
