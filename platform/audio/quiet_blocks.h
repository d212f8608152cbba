// When a synthesizer may stop rendering: once its last voice is gone and the
// reverb's and chorus's tails have died away, the rest is silence until the
// next message, so the mixer gets zeros without running it.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace audio {

class QuietBlocks {
 public:
  // A message came: the synthesizer runs again.
  void wake() { quiet_ = 0; }
  bool asleep() const { return quiet_ >= kBlocksToStop; }
  // After each rendered block of interleaved stereo: `voices` when a voice still sounds.
  void rendered(const float* out, std::size_t frames, bool voices) {
    const bool silent =
        std::all_of(out, out + 2 * frames, [](float v) { return std::fabs(v) < kSilence; });
    quiet_ = silent && !voices ? quiet_ + 1 : 0;
  }

 private:
  // Far under the last bit of a 16-bit sample.
  static constexpr float kSilence = 1e-6f;
  // Blocks in a row with no voice and nothing above kSilence before rendering stops.
  static constexpr int kBlocksToStop = 2;
  int quiet_ = 0;
};

}  // namespace audio
