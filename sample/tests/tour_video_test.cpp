// The sample's tour as a lossless video, read back with FFmpeg's own tools:
// each picture is what the headless shot shows at its time, pixel for pixel,
// the sound is the WAV of the same run, sample for sample, and the same
// script gives the same file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/outputs.h"
#include "tests/support/video.h"
#include "tests/support/viewer.h"

namespace {

namespace fs = std::filesystem;

constexpr std::int64_t kTickMs = 55;  // 65,536 / 1,193,182 s, a little under

// The tour with each stretch of ticks cut to `most`, and looked at before
// every tick: a shot and the state that says its time.
std::string looked_at_tour(int most, int& shots) {
  std::ifstream in(SAMPLE_TOUR);
  std::string out;
  shots = 0;
  for (std::string line; std::getline(in, line);) {
    line = line.substr(0, line.find('#'));
    line.erase(line.find_last_not_of(" \t") + 1);
    if (line.empty()) continue;
    if (!line.starts_with("ticks ")) {
      out += line + "\n";
      continue;
    }
    const int n = std::min(std::stoi(line.substr(6)), most);
    for (int i = 0; i < n; ++i, ++shots) {
      char name[16];
      std::snprintf(name, sizeof name, "s%04d", shots);
      out += "shot " + std::string(name) + ".png\nstate " + name + ".json\nticks 1\n";
    }
  }
  return out;
}

// What a shot shows as the video's frame: 640 x 480 RGB, the text screen in the middle on black.
std::vector<std::uint8_t> as_frame(const support::Shot& shot) {
  std::vector<std::uint8_t> rgb(640 * 480 * 3, 0);
  const int top = (480 - shot.height) / 2;
  for (int y = 0; y < shot.height; ++y)
    for (int x = 0; x < shot.width; ++x) {
      const auto colour = static_cast<std::size_t>(shot.at(x, y)) * 3;
      const auto at = (static_cast<std::size_t>(y + top) * 640 + static_cast<std::size_t>(x)) * 3;
      std::copy_n(shot.palette.begin() + static_cast<std::ptrdiff_t>(colour), 3,
                  rgb.begin() + static_cast<std::ptrdiff_t>(at));
    }
  return rgb;
}

std::int64_t millisecond_of(std::uint64_t cycle) {
  return static_cast<std::int64_t>((cycle * 1000 + 1193182 / 2) / 1193182);
}

TEST(TourVideo, EachPictureIsTheShotAtItsTimeAndTheSoundIsTheWav) {
  const fs::path dir = support::fresh_dir("tour_video");
  fs::copy_file(SAMPLE_ISSUE, dir / "QUIRVAN1.DAT");
  int shots = 0;
  support::write_file(dir / "tour.txt", looked_at_tour(6, shots));
  const auto run = support::run_viewer(
      {"--headless", "--script=tour.txt", "--video=tour.mkv", "--audio-out=tour.wav"}, dir);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");

  const support::VideoStreams streams = support::probe_video(dir / "tour.mkv");
  EXPECT_EQ(streams.video_codec, "ffv1");
  EXPECT_EQ(streams.audio_codec, "flac");
  ASSERT_EQ(streams.width, 640);
  ASSERT_EQ(streams.height, 480);

  const support::FrameTimes times = support::frame_times(dir / "tour.mkv");
  ASSERT_FALSE(times.start.empty());
  EXPECT_EQ(times.start[0], 0);
  support::DecodedFrames frames(dir / "tour.mkv", 640, 480);
  std::vector<std::uint8_t> frame;
  ASSERT_TRUE(frames.next(frame));
  std::size_t shown = 0;  // the frame on show
  std::vector<bool> compared(times.start.size(), false);
  std::int64_t last_shot_ms = 0;
  for (int s = 0; s < shots; ++s) {
    char name[16];
    std::snprintf(name, sizeof name, "s%04d", s);
    const std::int64_t ms =
        millisecond_of(support::read_state(dir / (std::string(name) + ".json"))["cycle"]);
    while (shown + 1 < times.start.size() && times.start[shown + 1] <= ms) {
      ASSERT_TRUE(frames.next(frame)) << "frame " << shown + 1;
      ++shown;
    }
    SCOPED_TRACE(std::string(name) + " at " + std::to_string(ms) + " ms, frame " +
                 std::to_string(shown) + " from " + std::to_string(times.start[shown]) + " ms");
    ASSERT_TRUE(frame == as_frame(support::read_any_shot(dir / (std::string(name) + ".png"))));
    compared[shown] = true;
    last_shot_ms = ms;
  }
  // A picture that lasted a tick had a shot taken while it showed.
  for (std::size_t i = 0; i < times.start.size() && times.start[i] < last_shot_ms; ++i) {
    EXPECT_TRUE(compared[i] || times.length[i] < kTickMs) << "frame " << i;
  }

  const std::string wav = support::wav_samples(dir / "tour.wav");
  ASSERT_GT(wav.size(), 44100u * 4);
  EXPECT_TRUE(support::decoded_sound(dir / "tour.mkv") == wav);

  fs::rename(dir / "tour.mkv", dir / "first.mkv");
  ASSERT_EQ(
      support::run_viewer({"--headless", "--script=tour.txt", "--video=tour.mkv"}, dir).status, 0);
  EXPECT_TRUE(support::read_file(dir / "first.mkv") == support::read_file(dir / "tour.mkv"));
}

}  // namespace
