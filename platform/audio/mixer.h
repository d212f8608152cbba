// The one mix, which every output pulls, and the engine behind it that the
// outputs start and stop. It knows no output.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/audio/audio.h"

namespace audio {

constexpr float kMusicGain = 0.7f;
constexpr float kDigitalGain = 0.7f;

// Readies the drivers; the synthesizer loads with the first music registered,
// so a run that plays none never loads it.
void start_engine(const Options& options);
// Stops the drivers and frees the synthesizer.
void stop_engine();

// Plays a clip of the digital driver's, already prepared (prepare_clip,
// digital.h): what digi_play does once it has prepared it.
void play_clip(std::vector<float> clip);

// The mix itself: interleaved stereo floats in -1..1, pulled by an output.
void render(float* out, std::size_t frames);

// music: interleaved stereo; digital: mono. Sums with headroom; the output
// stage after it limits the sum softly.
void mix(const float* music, const float* digital, float* out, std::size_t frames);

}  // namespace audio
