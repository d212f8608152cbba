// Inside the sound hardware: the engine that the outputs (device, virtual
// clock) start and stop around the one mix.
#pragma once

#include <cstddef>

#include "platform/audio/audio.h"

namespace audio {

constexpr float kMusicGain = 0.7f;
constexpr float kDigitalGain = 0.7f;

// Readies the drivers; the synthesizer loads with the first music registered,
// so a run that plays none never loads it.
void start_engine(const Options& options);
// Stops the drivers and frees the synthesizer.
void stop_engine();

// music: interleaved stereo; digital: mono. Sums with headroom; the output
// stage after it limits the sum softly.
void mix(const float* music, const float* digital, float* out, std::size_t frames);

}  // namespace audio
