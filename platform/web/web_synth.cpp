// The music's synthesizer in the page: FluidSynth compiled for the browser
// (js-synthesizer), with the SoundFont the page ships. The sequencer is the
// same as on the desktop, so the notes are too.
#include <algorithm>
#include <cmath>

#include "platform/audio/synth.h"
#include "platform/web/page.h"

namespace audio {
namespace {

// As on the desktop: far under the last bit of a 16-bit sample, and the
// blocks in a row of it, with no voice left, before rendering stops.
constexpr float kSilence = 1e-6f;
constexpr int kQuietBlocksToStop = 2;

bool on_audio_thread = false;

}  // namespace

// The page holds the engine; ours only says that it is there.
struct Synth::Engine {};

Synth::Synth(const std::string& /*soundfont_path*/) {
  if (pc::web::page::synth_available()) engine_ = std::make_unique<Engine>();
}

Synth::~Synth() = default;

// Nothing to read ahead: the page's FluidSynth holds the whole SoundFont in
// memory, and its reset leaves program 0 on every channel as the desktop's
// prepare() gives it.
void Synth::prepare(const std::vector<xmi::Sequence>& /*sequences*/) {}

void Synth::send(std::uint8_t status, std::uint8_t d1, std::uint8_t d2) {
  if (!engine_) return;
  quiet_blocks_ = 0;
  pc::web::page::synth_send(status, d1, d2);
}

void Synth::render(float* out, std::size_t frames) {
  if (!engine_ || quiet_blocks_ >= kQuietBlocksToStop) {
    std::fill(out, out + 2 * frames, 0.0f);
    return;
  }
  pc::web::page::synth_render(out, frames);
  // The rest is silence until the next message, as on the desktop.
  const bool silent =
      std::all_of(out, out + 2 * frames, [](float v) { return std::fabs(v) < kSilence; });
  if (silent && !pc::web::page::synth_playing()) {
    ++quiet_blocks_;
  } else {
    quiet_blocks_ = 0;
  }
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
