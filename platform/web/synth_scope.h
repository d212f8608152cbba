// What the page's synthesizer (web_synth.cpp) asks of the script around the
// mixer's module (web/quirvan-mixer.js), which holds FluidSynth and asks the
// page for the instruments: in the audio worklet, or on the page's thread
// where there is none.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pc::web::synth_scope {

// Whether music is expected: the page then brings the synthesizer.
bool available();
// Asks for the instruments, `count` (bank, program) pairs, that are not in
// yet; ready() is false until they are (or have failed).
void prepare(const int* presets, std::size_t count);
bool ready();
void send(std::uint8_t status, std::uint8_t d1, std::uint8_t d2);
// Interleaved stereo; silence until the synthesizer has loaded.
void render(float* out, std::size_t frames);
// Whether a voice still sounds.
bool playing();

}  // namespace pc::web::synth_scope
