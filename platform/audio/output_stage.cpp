#include "platform/audio/output_stage.h"

#include <cmath>

#include "platform/audio/audio.h"

namespace audio {

namespace {

constexpr float kKnee = 0.8f;
// One pole at about 2 Hz: far below anything the music or the sounds hold.
const float kDcPole = std::exp(-2.0f * 3.14159265f * 2.0f / kSampleRate);
// The gain moves this fraction of the way each frame: about 5 ms.
constexpr float kGainGlide = 1.0f / 220.0f;

}  // namespace

float soft_limit(float x) {
  if (std::isnan(x)) return 0.0f;
  const float a = std::fabs(x);
  if (a <= kKnee) return x;
  const float room = 1.0f - kKnee;
  const float bent = kKnee + room * std::tanh((a - kKnee) / room);
  return x < 0 ? -bent : bent;
}

void OutputStage::process(float* stereo, std::size_t frames) {
  for (std::size_t i = 0; i < frames; ++i) {
    gain_ += (target_gain_ - gain_) * kGainGlide;
    if (std::fabs(target_gain_ - gain_) < 1e-5f) gain_ = target_gain_;
    for (std::size_t c = 0; c < 2; ++c) {
      float& s = stereo[2 * i + c];
      const float in = std::isnan(s) ? 0.0f : s;
      const float out = in - last_in_[c] + kDcPole * last_out_[c];
      last_in_[c] = in;
      last_out_[c] = out;
      s = soft_limit(out * gain_);
    }
  }
}

void OutputStage::reset() {
  gain_ = target_gain_;
  last_in_[0] = last_in_[1] = 0.0f;
  last_out_[0] = last_out_[1] = 0.0f;
}

}  // namespace audio
