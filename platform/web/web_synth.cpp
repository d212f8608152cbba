// The music's synthesizer in the page: FluidSynth compiled for the browser
// (js-synthesizer), with the SoundFont the page ships. The sequencer is the
// same as on the desktop, so the notes are too.
#include <algorithm>

#include "platform/audio/synth.h"
#include "platform/web/page.h"

namespace audio {

// The page holds the engine; ours only says that it is there.
struct Synth::Engine {};

Synth::Synth(const std::string& /*soundfont_path*/) {
  if (pc::web::page::synth_available()) engine_ = std::make_unique<Engine>();
}

Synth::~Synth() = default;

void Synth::send(std::uint8_t status, std::uint8_t d1, std::uint8_t d2) {
  if (engine_) pc::web::page::synth_send(status, d1, d2);
}

void Synth::render(float* out, std::size_t frames) {
  if (!engine_) {
    std::fill(out, out + 2 * frames, 0.0f);
    return;
  }
  pc::web::page::synth_render(out, frames);
}

}  // namespace audio
