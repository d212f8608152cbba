// The recording's parts that need no display: where videos go, the frames a
// slow encoder drops and counts, and what is said when there is no video.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/backend.h"
#include "platform/machine.h"
#include "platform/window/user_folders.h"
#include "platform/window/window_colours.h"
#include "platform/window/window_recording.h"
#include "tests/support/process.h"
#include "tests/support/video.h"

namespace {

namespace fs = std::filesystem;

// A row of the table below: what the home's file holds and which folder must come out of it. Both
// pointers use nullptr for absence, so a missing file and an empty one stay different cases.
struct FolderCase {
  const char* name;
  const char* file;    // user-dirs.dirs; nullptr for none
  const char* folder;  // under the home; nullptr for none
};
// GoogleTest finds this by argument-dependent lookup and prints the row's name in place of its raw
// bytes.
void PrintTo(const FolderCase& c, std::ostream* os) {
  *os << c.name;
}

class VideosFolder : public testing::TestWithParam<FolderCase> {};

TEST_P(VideosFolder, IsWhatUserDirsSays) {
  const FolderCase& c = GetParam();
  const fs::path home = support::fresh_dir("videos_home");
  // With nullptr not even .config is made, so that row covers a home without the file.
  if (c.file != nullptr) {
    fs::create_directories(home / ".config");
    std::ofstream(home / ".config" / "user-dirs.dirs") << c.file;
  }
  const auto folder = pc::window::user_folder("XDG_VIDEOS_DIR", home.string(), "");
  if (c.folder == nullptr) {
    EXPECT_EQ(folder, std::nullopt);
  } else {
    // Paths compare element by element, and a trailing slash counts as an element: the
    // "$HOME/Filme/" row passes only if the result has lost its slash.
    EXPECT_EQ(folder, home / c.folder);
  }
}

// The row names become test names, so they must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, VideosFolder,
    testing::Values(FolderCase{"no_file", nullptr, nullptr},
                    FolderCase{"from_the_home", "XDG_VIDEOS_DIR=\"$HOME/Vídeos\"\n", "Vídeos"},
                    FolderCase{"among_others",
                               "# xdg-user-dirs-update\nXDG_PICTURES_DIR=\"$HOME/Bilder\"\n"
                               "XDG_VIDEOS_DIR=\"$HOME/Filme/\"\n",
                               "Filme"},
                    FolderCase{"the_home_itself_is_none", "XDG_VIDEOS_DIR=\"$HOME\"\n", nullptr},
                    FolderCase{"not_said", "XDG_MUSIC_DIR=\"$HOME/Musik\"\n", nullptr}),
    [](const auto& p) { return std::string(p.param.name); });

// The next number is one past the highest of the same extension, and gaps are not filled: with
// only 0002.mp4 there, the answer is 0003, not 0001.
TEST(NumberedFiles, EachKindCountsItsOwn) {
  const fs::path dir = support::fresh_dir("numbered");
  std::ofstream(dir / "quirvan-0007.png") << "";
  std::ofstream(dir / "quirvan-0002.mp4") << "";
  EXPECT_EQ(pc::window::next_numbered_path(dir, ".mp4"), dir / "quirvan-0003.mp4");
  EXPECT_EQ(pc::window::next_numbered_path(dir, ".png"), dir / "quirvan-0008.png");
  EXPECT_EQ(pc::window::next_numbered_path(dir, ".mkv"), dir / "quirvan-0001.mkv");
}

// The news, once the encoding thread has finished.
std::string news_of(pc::window::Recording& recording) {
  // 600 tries 50 ms apart give the encoder about 30 seconds; after that the placeholder text makes
  // the caller's checks fail instead of hanging.
  for (int i = 0; i < 600; ++i) {
    if (const auto news = recording.news()) return *news;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return "(no news)";
}

TEST(RecordingQueue, FramesComingFasterThanTheEncoderAreDroppedAndCounted) {
  const fs::path dir = support::fresh_dir("recording_drops");
  pc::window::RecordingSettings settings;
  settings.extension = ".mkv";
  settings.scale = 4;  // the encoder needs far longer for a frame than the viewer
  settings.folder = dir;
  pc::window::Recording recording(settings);
  EXPECT_EQ(recording.toggle(0), "recording");
  ASSERT_TRUE(recording.active());

  std::vector<std::uint8_t> page(pc::kPageBytes);
  pc::window::ShownColours colours(false);
  pc::window::Picture picture;
  picture.page = page.data();
  picture.colours = &colours;
  constexpr int kOffered = 60;
  for (int i = 0; i < kOffered; ++i) {
    // Assigning the same size keeps the vector's storage, so picture.page, set once before the
    // loop, stays valid.
    page.assign(page.size(), static_cast<std::uint8_t>(i));  // each frame its own
    // Times count in units of 1/kPitHz second; multiplying before dividing keeps the fraction, so
    // frame 30 falls at half a second. The loop never sleeps, so nearly a second of video is
    // offered at once.
    recording.frame(picture, static_cast<std::uint64_t>(i) * pc::kPitHz / 60);
  }
  EXPECT_EQ(recording.toggle(pc::kPitHz), "finishing the recording");
  const std::string news = news_of(recording);
  const std::string dropped = " frames dropped";
  const auto at = news.find(dropped);
  ASSERT_NE(at, std::string::npos) << news;
  const std::string before = news.substr(0, at);
  // The count is the last word before " frames dropped": "; 45 frames dropped" gives 45.
  const int count = std::stoi(before.substr(before.find_last_of(' ') + 1));
  EXPECT_EQ(news.substr(0, news.find(';')),
            "recording written to " + (dir / "quirvan-0001.mkv").string());
  // Every frame offered is in the video or in the count.
  const auto times = support::frame_times(dir / "quirvan-0001.mkv");
  // With 45 dropped, the video must hold 15 frames.
  EXPECT_EQ(static_cast<int>(times.start.size()) + count, kOffered) << news;
  EXPECT_GT(count, 0);
}

TEST(RecordingQueue, AVideoThatCannotBeMadeIsSaidSo) {
  const fs::path dir = support::fresh_dir("recording_nowhere");
  pc::window::RecordingSettings settings;
  settings.extension = ".mp4";
  settings.folder = dir / "missing";
  pc::window::Recording recording(settings);
  // The result is not checked here, as the failure is read from the news.
  recording.toggle(0);
  const std::string news = news_of(recording);
  // Searching backwards from position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(news.rfind("no recording: cannot write " + (dir / "missing").string(), 0), 0u) << news;
  EXPECT_FALSE(recording.active());
  // A second try is a new recording, not a wait for the first.
  EXPECT_EQ(recording.toggle(0), "recording");
  EXPECT_NE(news_of(recording).find("no recording"), std::string::npos);
}

}  // namespace
