#include "platform/headless/headless_video.h"

#include <algorithm>
#include <cstdio>
#include <thread>

#include "i18n/translate.h"
#include "platform/audio/mix_listener.h"
#include "platform/backend.h"
#include "platform/console.h"
#include "platform/dac.h"
#include "platform/machine.h"
#include "platform/process.h"
#include "platform/screen_picture.h"
#include "platform/text_screen.h"
#include "platform/video/video_file.h"

namespace pc::headless {
namespace {

// Main thread only: virtual time renders the mix there too.
VideoFile file;
ScreenPicture picture;

// What the last picture was taken from, so that an unchanged screen costs a comparison.
struct Seen {
  bool any = false;
  DisplayMode mode = DisplayMode::text;
  std::uint64_t video = 0, dac = 0, text = 0;
  bool cursor = false;
  bool operator==(const Seen&) const = default;
} seen;

Seen now_seen(std::uint64_t cycle) {
  Seen s;
  s.any = true;
  s.mode = display_mode();
  if (s.mode == DisplayMode::text) {
    s.text = console_screen().generation();
    s.cursor = cursor_on_at(cycle);
  } else {
    s.video = video().generation;
    s.dac = dac().generation();
  }
  return s;
}

void show_at(std::uint64_t cycle) {
  const Seen s = now_seen(cycle);
  if (s == seen) return;
  seen = s;
  picture_of_screen(picture, cycle);
  file.show(picture, cycle);
}

void hear(const float* interleaved, std::size_t frames) {
  file.play(interleaved, frames);
}

bool finish_video() {
  audio::set_mix_listener(nullptr);
  if (!file.is_open()) return true;
  const std::uint64_t end = backend().now();
  std::string error;
  if (file.close(end, error)) return true;
  std::fprintf(stderr, "%s\n",
               i18n::format(_("quirvan: %s; the video is incomplete"), error.c_str()).c_str());
  return false;
}

}  // namespace

bool start_video(const std::string& path, int scale, std::string& error) {
  seen = {};
  // The lossless file's slices are encoded side by side, the same bytes on any machine.
  const int threads = static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 4u));
  if (!file.open(path, scale, threads, 0, error)) return false;
  audio::set_mix_listener(hear);
  at_exit(finish_video);
  return true;
}

void video_clock_moves(std::uint64_t from, std::uint64_t to) {
  if (!file.is_open()) return;
  // Half a DAC entry written is half a palette: the picture before it stays.
  if (!dac().mid_entry()) show_at(from);
  if (display_mode() == DisplayMode::text) {
    for (std::uint64_t t = (from / kCursorBlinkCycles + 1) * kCursorBlinkCycles; t < to;
         t += kCursorBlinkCycles)
      show_at(t);
  }
  file.pass(to);
}

}  // namespace pc::headless
