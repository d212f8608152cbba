// One mix sample as 16-bit PCM, as the WAV file and the lossless video keep it.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace audio {

// Clamped, rounded to nearest; NaN is silence.
inline std::int16_t to_pcm16(float sample) {
  if (!(sample == sample)) return 0;
  const float scaled = std::clamp(sample, -1.0f, 1.0f) * 32767.0f;
  return static_cast<std::int16_t>(std::lround(scaled));
}

}  // namespace audio
