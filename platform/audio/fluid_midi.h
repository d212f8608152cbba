// A channel message, as the sequencer sends it, played on a FluidSynth.
#pragma once

#include <fluidsynth.h>

#include <cstdint>

namespace audio {

void send_to_fluidsynth(fluid_synth_t* synth, std::uint8_t status, std::uint8_t d1,
                        std::uint8_t d2);

}  // namespace audio
