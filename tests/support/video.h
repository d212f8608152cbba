// What FFmpeg's own tools read back from a video file: its streams, its
// pictures with their times, its sound.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace support {

struct VideoStreams {
  std::string format;  // as ffprobe names it: "matroska,webm", "mov,mp4,..."
  std::string video_codec, audio_codec;
  int width = 0, height = 0;
  int sample_rate = 0;
  std::string pixel_format;
};
// Throws when ffprobe cannot read the file.
VideoStreams probe_video(const std::filesystem::path& path);

// The pictures' times in milliseconds and how long each shows, in the decoder's order.
struct FrameTimes {
  std::vector<std::int64_t> start, length;
};
FrameTimes frame_times(const std::filesystem::path& path);

// The pictures as 8-bit RGB, decoded into a file beside the video and read one by one.
class DecodedFrames {
 public:
  DecodedFrames(const std::filesystem::path& video, int width, int height);
  ~DecodedFrames();
  DecodedFrames(const DecodedFrames&) = delete;
  DecodedFrames& operator=(const DecodedFrames&) = delete;
  // False after the last.
  bool next(std::vector<std::uint8_t>& rgb);

 private:
  std::filesystem::path raw_;
  std::ifstream in_;
  std::size_t frame_bytes_;
};

// The sound as 16-bit stereo PCM at the stream's rate, the bytes a WAV file's data holds.
std::string decoded_sound(const std::filesystem::path& path);
// A WAV file's sample bytes, after its 44-byte header.
std::string wav_samples(const std::filesystem::path& path);

}  // namespace support
