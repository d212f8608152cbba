// The music's synthesizer in the page: FluidSynth compiled for the browser
// (js-synthesizer), beside the mixer's module in the audio worklet, with one
// small SoundFont per instrument, which the page fetches as the songs that
// play them are registered. The sequencer is the same as on the desktop, so
// the notes are too.
#include <algorithm>
#include <vector>

#include "platform/audio/selections.h"
#include "platform/audio/synth.h"
#include "platform/web/synth_scope.h"

namespace audio {
namespace {

bool on_audio_thread = false;

}  // namespace

// The script around the module holds the engine; ours only says that it is there.
struct Synth::Engine {};

Synth::Synth(const std::string& /*soundfont_path*/) {
  if (pc::web::synth_scope::available()) engine_ = std::make_unique<Engine>();
}

Synth::~Synth() = default;

// The page fetches what the songs select, and program 0 (the drum kit on the
// drum channel) for a channel that plays before choosing one; its reset
// leaves program 0 on every channel, as the desktop's prepare() gives it.
void Synth::prepare(const std::vector<xmi::Sequence>& sequences) {
  if (!engine_) return;
  const Selections wanted = selections_of(sequences);
  std::vector<int> presets;
  for (const auto& [bank, program] : wanted.presets) presets.insert(presets.end(), {bank, program});
  for (int channel = 0; channel < 16; ++channel) {
    if (!wanted.plays_unprogrammed[static_cast<std::size_t>(channel)]) continue;
    presets.insert(presets.end(), {channel == kDrumChannel ? kDrumBank : 0, 0});
  }
  pc::web::synth_scope::prepare(presets.data(), presets.size() / 2);
}

bool Synth::ready() const {
  return !engine_ || pc::web::synth_scope::ready();
}

void Synth::send(std::uint8_t status, std::uint8_t d1, std::uint8_t d2) {
  if (!engine_) return;
  quiet_.wake();
  pc::web::synth_scope::send(status, d1, d2);
}

void Synth::render(float* out, std::size_t frames) {
  if (!engine_ || quiet_.asleep()) {
    std::fill(out, out + 2 * frames, 0.0f);
    return;
  }
  pc::web::synth_scope::render(out, frames);
  quiet_.rendered(out, frames, pc::web::synth_scope::playing());
}

// One thread, and no file read while rendering: nothing to count.
AudioThreadScope::AudioThreadScope() : was_(on_audio_thread) {
  on_audio_thread = true;
}
AudioThreadScope::~AudioThreadScope() {
  on_audio_thread = was_;
}

SoundFontReads soundfont_reads() {
  return {};
}

}  // namespace audio
