// The last stage of the mix, before any output: the volume, a DC-blocking
// filter and a soft limiter, so the sum never clips hard and never sits off zero.
// Port: the sum used to be clamped to full scale; this bends it instead.
#pragma once

#include <cstddef>

namespace audio {

class OutputStage {
 public:
  // 0 to 1; reached over a few milliseconds, so a change never steps.
  void set_gain(float gain) { target_gain_ = gain; }
  float gain() const { return target_gain_; }
  // Interleaved stereo, in place.
  void process(float* stereo, std::size_t frames);
  void reset();

 private:
  float target_gain_ = 1.0f;
  float gain_ = 1.0f;
  float last_in_[2]{};
  float last_out_[2]{};
};

// Above the knee the curve bends smoothly toward 1, never past it.
float soft_limit(float x);

}  // namespace audio
