// The digital-audio driver: one clip of unsigned 8-bit samples at a time,
// resampled to the mix rate when it is handed over.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace audio {

// Frames over which a clip fades out at its end or after a stop (3 ms).
constexpr std::size_t kFadeFrames = 132;

// The clip as the mixer plays it: mono at the mix rate, its end faded.
// Empty for a frequency of 0 or less.
std::vector<float> prepare_clip(const std::uint8_t* samples, std::size_t count, int frequency);

class Digital {
 public:
  // A new clip replaces the one playing, which fades out under it.
  void play(std::vector<float> clip);
  void stop();
  bool playing() const { return pos_ < clip_.size(); }
  // Adds `frames` mono samples to `out`.
  void render(float* out, std::size_t frames);

 private:
  void fade_current();

  std::vector<float> clip_;
  std::size_t pos_ = 0;
  std::vector<float> tail_;  // the last few ms of an interrupted clip, already faded
  std::size_t tail_pos_ = 0;
};

}  // namespace audio
