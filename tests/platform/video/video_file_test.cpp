// The video file's pictures and times, read back with ffprobe and ffmpeg: a
// picture is written when what shows changes, at its millisecond, and lasts
// until the next; the names say the kind, and a file that cannot be made says why.
#include "platform/video/video_file.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/screen_picture.h"
#include "tests/support/outputs.h"
#include "tests/support/process.h"
#include "tests/support/video.h"

namespace {

namespace fs = std::filesystem;

// A whole screen of one of these greys.
pc::ScreenPicture grey(std::uint8_t level) {
  // Each pixel keeps index 0, so two greys differ in colour 0 alone. A test that shows grey(10)
  // and then grey(20) therefore counts on a change of palette being seen as a change of picture,
  // with the pixel indexes untouched.
  pc::ScreenPicture p;
  p.width = 640;
  p.height = 480;
  p.pixels.assign(640 * 480, 0);
  p.colours[0] = {level, level, level};
  p.colour_count = 256;
  return p;
}

// The arithmetic is done in double so that parts of a millisecond work, such as ms(0.3). The cast
// then drops what is left of a cycle, so the result can lie just under the time asked for, never
// over it by a whole cycle.
constexpr std::uint64_t ms(double milliseconds) {
  return static_cast<std::uint64_t>(milliseconds * pc::kPitHz / 1000);
}

// The cycle is on the same clock as the case's start, not counted from it: with a start of
// ms(1000), a picture 25 ms in is given as ms(1025).
struct Shown {
  std::uint8_t level;
  std::uint64_t cycle;
};
// `starts` and `levels` run side by side, one entry for each frame expected in the file. They may
// be shorter than `shown`, since a picture that changes nothing makes no frame.
struct TimesCase {
  const char* name;
  std::uint64_t start;
  std::vector<Shown> shown;
  std::uint64_t end;
  std::vector<std::int64_t> starts;  // the frames' times in ms
  std::vector<int> levels;           // and what they show
  std::int64_t length_ms;            // of the whole video
};
// GoogleTest finds this by its name and the argument's namespace, so it has to stay beside the
// type. Without it a failing case would be printed as raw bytes.
void PrintTo(const TimesCase& c, std::ostream* os) {
  *os << c.name;
}

class Times : public testing::TestWithParam<TimesCase> {};

// The same file is checked twice: its frame times and lengths first, then its decoded pixels.
// Scale 1 keeps the video at the 640 by 480 the decoder is told to expect.
TEST_P(Times, OnePictureAChangeAtItsMillisecond) {
  const TimesCase& c = GetParam();
  const fs::path path = support::fresh_dir("video_times") / "v.mkv";
  pc::VideoFile file;
  std::string error;
  ASSERT_TRUE(file.open(path.string(), 1, 1, c.start, error)) << error;
  for (const Shown& s : c.shown) file.show(grey(s.level), s.cycle);
  ASSERT_TRUE(file.close(c.end, error)) << error;
  // Asked after close, because the end cycle settles whether the last picture counts: shown at 80
  // ms with the end at 80.2 ms, it is left out.
  EXPECT_EQ(file.frames_written(), c.starts.size());

  const support::FrameTimes times = support::frame_times(path);
  EXPECT_EQ(times.start, c.starts);
  // back() on an empty vector is undefined, so the test stops here when no lengths were read.
  ASSERT_FALSE(times.length.empty());
  // The last picture lasts until the end: in the first case it starts at 95 and must last 105 to
  // make 200.
  EXPECT_EQ(times.start.back() + times.length.back(), c.length_ms);
  support::DecodedFrames frames(path, 640, 480);
  std::vector<std::uint8_t> rgb;
  for (const int level : c.levels) {
    ASSERT_TRUE(frames.next(rgb));
    // In a grey the red, green and blue bytes are equal, so any one byte gives the level. The
    // match is exact, with no allowance for loss in coding.
    EXPECT_EQ(rgb[1000], level);
  }
  // One more frame than expected would fail here, even if all those before it were right.
  EXPECT_FALSE(frames.next(rgb));
}

// Within one millisecond only the last picture counts, and it is compared with the frame before.
// When 20 comes at 50 ms and 10 is back at 50.2 ms, millisecond 50 ends on 10, which already
// shows, so a single frame runs from 0 to 100.
INSTANTIATE_TEST_SUITE_P(Table, Times,
                         testing::Values(TimesCase{"changes_are_frames",
                                                   0,
                                                   {{10, 0}, {20, ms(40)}, {30, ms(95)}},
                                                   ms(200),
                                                   {0, 40, 95},
                                                   {10, 20, 30},
                                                   200},
                                         TimesCase{"the_same_picture_again_is_no_frame",
                                                   0,
                                                   {{10, 0}, {10, ms(40)}, {20, ms(70)}},
                                                   ms(100),
                                                   {0, 70},
                                                   {10, 20},
                                                   100},
                                         TimesCase{"within_a_millisecond_the_later_picture",
                                                   0,
                                                   {{10, 0}, {20, ms(0.3)}, {30, ms(50)}},
                                                   ms(100),
                                                   {0, 50},
                                                   {20, 30},
                                                   100},
                                         TimesCase{"back_within_the_millisecond_is_no_change",
                                                   0,
                                                   {{10, 0}, {20, ms(50)}, {10, ms(50.2)}},
                                                   ms(100),
                                                   {0},
                                                   {10},
                                                   100},
                                         TimesCase{"a_last_picture_never_seen_is_left_out",
                                                   0,
                                                   {{10, 0}, {20, ms(80)}},
                                                   ms(80.2),
                                                   {0},
                                                   {10},
                                                   80},
                                         TimesCase{"the_first_picture_shows_from_the_start",
                                                   0,
                                                   {{10, ms(30)}, {20, ms(60)}},
                                                   ms(90),
                                                   {0, 60},
                                                   {10, 20},
                                                   90},
                                         TimesCase{"times_count_from_the_start_cycle",
                                                   ms(1000),
                                                   {{10, ms(1000)}, {20, ms(1025)}},
                                                   ms(1050),
                                                   {0, 25},
                                                   {10, 20},
                                                   50}),
                         [](const auto& p) { return std::string(p.param.name); });

// `error` is a piece to be found in the message, not the whole of it.
struct OpenCase {
  const char* name;
  const char* file;  // in a fresh folder
  int scale;
  const char* error;  // what the message says
};
void PrintTo(const OpenCase& c, std::ostream* os) {
  *os << c.name;
}

class Opening : public testing::TestWithParam<OpenCase> {};

TEST_P(Opening, SaysWhyAFileCannotBeMade) {
  const OpenCase& c = GetParam();
  const fs::path dir = support::fresh_dir("video_open");
  pc::VideoFile file;
  std::string error;
  EXPECT_FALSE(file.open((dir / c.file).string(), c.scale, 1, 0, error));
  EXPECT_NE(error.find(c.error), std::string::npos) << error;
  EXPECT_FALSE(file.is_open());
  // A refused open must leave nothing behind, not even an empty file.
  EXPECT_TRUE(fs::is_empty(dir));
}

// The scales 0 and 5 lie just outside the range, and have a good name so that only the scale can
// be refused. The folder "none" is never made.
INSTANTIATE_TEST_SUITE_P(
    Table, Opening,
    testing::Values(OpenCase{"unknown_ending", "reading.avi", 1, "ends in .mkv, .mp4 or .webm"},
                    OpenCase{"scale_zero", "reading.mkv", 0, "from 1 to 4"},
                    OpenCase{"scale_five", "reading.mkv", 5, "from 1 to 4"},
                    OpenCase{"no_such_folder", "none/reading.mkv", 1, "cannot write"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(VideoNames, TheEndingChoosesTheContainerInAnyCase) {
  EXPECT_EQ(pc::video_container_for("a.mkv"), pc::VideoContainer::matroska);
  EXPECT_EQ(pc::video_container_for("A.MKV"), pc::VideoContainer::matroska);
  // Only the ending of the file's own name counts, not the folder's.
  EXPECT_EQ(pc::video_container_for("dir.webm/a.Mp4"), pc::VideoContainer::mp4);
  EXPECT_EQ(pc::video_container_for("a.webm"), pc::VideoContainer::webm);
  EXPECT_EQ(pc::video_container_for("a.mkv.txt"), std::nullopt);
  EXPECT_EQ(pc::video_container_for("mkv"), std::nullopt);
}

TEST(VideoFile, TheLosslessFileIsTheSameWhateverTheThreads) {
  const fs::path dir = support::fresh_dir("video_threads");
  std::string bytes[2];
  for (const int threads : {1, 4}) {
    const fs::path path = dir / ("t" + std::to_string(threads) + ".mkv");
    pc::VideoFile file;
    std::string error;
    ASSERT_TRUE(file.open(path.string(), 1, threads, 0, error)) << error;
    for (int i = 0; i < 10; ++i) {
      pc::ScreenPicture p = grey(static_cast<std::uint8_t>(i * 20));
      // Neighbouring pixels differ: the first picture's indexes run 0, 2, 4, 1, 3 and repeat, and
      // each later picture shifts them by one. The encoder so gets detail and change to work on,
      // unlike with a plain grey.
      for (std::size_t at = 0; at < p.pixels.size(); ++at)
        p.pixels[at] = static_cast<std::uint8_t>((at * 7 + static_cast<std::size_t>(i)) % 5);
      for (std::uint8_t c = 1; c < 5; ++c) p.colours[c] = {c, static_cast<std::uint8_t>(c * 50), 9};
      file.show(p, ms(i * 55));
    }
    ASSERT_TRUE(file.close(ms(600), error)) << error;
    bytes[threads == 1 ? 0 : 1] = support::read_file(path);
  }
  // Two files that both came out empty would be equal too.
  EXPECT_FALSE(bytes[0].empty());
  // Compared inside EXPECT_TRUE so that a difference does not print both files.
  EXPECT_TRUE(bytes[0] == bytes[1]);
}

TEST(VideoFile, ANameLikeAProtocolIsStillAFile) {
  const fs::path dir = support::fresh_dir("video_protocol");
  const fs::path here = fs::current_path();
  // The name must begin with "pipe:", which FFmpeg can take as its pipe protocol, so no folder may
  // stand before it and the test has to work from inside the folder.
  fs::current_path(dir);
  pc::VideoFile file;
  std::string error;
  // The result is kept rather than asserted at once: a failed ASSERT returns, and would leave the
  // whole process in this folder for the tests after it.
  const bool opened = file.open("pipe:1.mkv", 1, 1, 0, error);
  if (opened) {
    file.show(grey(10), 0);
    EXPECT_TRUE(file.close(ms(10), error)) << error;
  }
  fs::current_path(here);
  ASSERT_TRUE(opened) << error;
  EXPECT_GT(fs::file_size(dir / "pipe:1.mkv"), 0u);
}

TEST(VideoFile, AFileThatCannotBeFinishedIsIncomplete) {
  const fs::path dir = support::fresh_dir("video_full");
  // Writes to /dev/full fail with "no space left". The link gives it a name with an ending that
  // open accepts.
  fs::create_symlink("/dev/full", dir / "full.mkv");
  pc::VideoFile file;
  std::string error;
  // The failure may show at open or only later, when buffered bytes are written out. Either is
  // accepted, as long as an error tells of it.
  if (!file.open((dir / "full.mkv").string(), 1, 1, 0, error)) {
    EXPECT_NE(error.find("cannot write"), std::string::npos) << error;
    return;
  }
  for (int i = 0; i < 20; ++i) file.show(grey(static_cast<std::uint8_t>(i)), ms(i * 10));
  EXPECT_FALSE(file.close(ms(300), error));
  EXPECT_NE(error.find("full.mkv"), std::string::npos) << error;
}

}  // namespace
