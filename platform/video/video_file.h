// A video file of what the screen showed and the mix played. The container and
// its codecs follow the file's extension: .mkv lossless (FFV1 and FLAC), .mp4
// (H.264 and AAC), .webm (VP9 and Opus). A frame is written when what shows
// changes, at the time it changes; the same pictures and sound at the same
// times give the same bytes. The encoders are the video module's, loaded with
// the first file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/video/video_encoder.h"

namespace pc {

struct ScreenPicture;

// The container a file's name asks for (its extension, in any case); none for another name.
std::optional<VideoContainer> video_container_for(std::string_view path);

class VideoFile {
 public:
  VideoFile();
  ~VideoFile();
  VideoFile(const VideoFile&) = delete;
  VideoFile& operator=(const VideoFile&) = delete;

  // Creates the file, each picture `scale` times wider and higher; false with
  // a message when it cannot be made. Times count from `start_cycle`. The
  // encoders may use `threads` where that leaves the bytes as they are.
  bool open(const std::string& path, int scale, int threads, std::uint64_t start_cycle,
            std::string& error);
  bool is_open() const;
  // From `cycle` on (timer input cycles since the start) the screen shows
  // `picture`: 640 x 480, or smaller and shown in the middle on black.
  void show(const ScreenPicture& picture, std::uint64_t cycle);
  // The clock has reached `cycle` with nothing new shown: what was shown
  // before it is written out.
  void pass(std::uint64_t cycle);
  // The next stretch of the mix: interleaved stereo floats at 44,100 Hz.
  void play(const float* interleaved, std::size_t frames);
  // The last picture lasts until `end_cycle`; finishes the file. False with a
  // message when it came out incomplete. Safe when not open.
  bool close(std::uint64_t end_cycle, std::string& error);

  // Pictures written so far, or by the last file closed.
  std::uint64_t frames_written() const;

 private:
  std::unique_ptr<VideoEncoder> encoder_;
  bool open_ = false;
};

}  // namespace pc
