// Between the viewer and its video module: what an encoder of video files
// does, and how the module is asked for one. The module (FFmpeg's encoders and
// muxers) is loaded only when a video is made, so that a reading that makes
// none loads none of FFmpeg's many libraries.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/backend.h"

namespace pc {

struct ScreenPicture;

enum class VideoContainer { matroska, mp4, webm };

// Frame times are in milliseconds, the resolution of Matroska; of two
// pictures within the same millisecond the later one is kept.
constexpr std::int64_t video_millisecond_of(std::uint64_t cycle) {
  return static_cast<std::int64_t>((cycle * 1000 + kPitHz / 2) / kPitHz);
}

// What the module may ask of the viewer: the library log (--verbose).
struct VideoHost {
  bool (*verbose)();
  void (*library_message)(std::string_view library, std::string_view text);
};

// See VideoFile (video_file.h), which the viewer uses.
class VideoEncoder {
 public:
  virtual ~VideoEncoder() = default;
  virtual bool open(const std::string& path, VideoContainer container, int scale, int threads,
                    std::uint64_t start_cycle, std::string& error) = 0;
  virtual void show(const ScreenPicture& picture, std::uint64_t cycle) = 0;
  virtual void pass(std::uint64_t cycle) = 0;
  virtual void play(const float* interleaved, std::size_t frames) = 0;
  virtual bool close(std::uint64_t end_cycle, std::string& error) = 0;
  virtual std::uint64_t frames_written() const = 0;
};

// The module's one entry: a new encoder, the caller's to delete.
using MakeVideoEncoder = VideoEncoder* (*)(const VideoHost* host);
constexpr const char* kMakeVideoEncoder = "quirvan_make_video_encoder";

}  // namespace pc
