// --audio-out: the mix as a 16-bit stereo PCM WAV file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/audio/pcm16.h"

namespace audio {

class WavWriter {
 public:
  WavWriter() = default;
  ~WavWriter() { static_cast<void>(close()); }
  WavWriter(const WavWriter&) = delete;
  WavWriter& operator=(const WavWriter&) = delete;

  // Writes a header with zero sizes; false (and a message) when the file cannot be made.
  bool open(const std::string& path);
  bool is_open() const { return file_ != nullptr; }
  void write(const float* interleaved, std::size_t frames);
  // Fixes up the sizes in the header and closes; false when the file is
  // incomplete. Safe when not open.
  bool close();

 private:
  std::FILE* file_ = nullptr;
  std::string path_;
  std::uint64_t data_bytes_ = 0;
  bool failed_ = false;
};

}  // namespace audio
