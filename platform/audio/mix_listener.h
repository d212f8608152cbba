// What else takes the mix an output plays, beside it: a video being written
// or recorded. Each output hands on what it pulled; the mix knows nothing of it.
#pragma once

#include <cstddef>

namespace audio {

// Called on the output's thread with each stretch it pulled: interleaved
// stereo floats at kSampleRate. It must not block.
using MixListener = void (*)(const float* interleaved, std::size_t frames);
// nullptr: none. An output pulling at that moment may still hand its stretch to the one before.
void set_mix_listener(MixListener listener);
// The outputs' side: what was just pulled.
void hear_mix(const float* interleaved, std::size_t frames);

}  // namespace audio
