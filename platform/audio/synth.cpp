// FluidSynth behind the MIDI messages: no audio driver of its own, pulled by
// the mixer, one core so every run renders the same samples.
#include "platform/audio/synth.h"

#include <fluidsynth.h>

#include <algorithm>
#include <cstdio>

#include "platform/audio/audio.h"

namespace audio {
namespace {

constexpr double kSynthGain = 0.5;

// Our own messages say what failed; FluidSynth's would repeat them.
void log_to_stderr(int level, const char* message, void*) {
  if (level == FLUID_PANIC) std::fprintf(stderr, "quirvan: fluidsynth: %s\n", message);
}

}  // namespace

struct Synth::Engine {
  fluid_settings_t* settings = nullptr;
  fluid_synth_t* synth = nullptr;
  ~Engine() {
    if (synth != nullptr) delete_fluid_synth(synth);
    if (settings != nullptr) delete_fluid_settings(settings);
  }
};

Synth::Synth(const std::string& soundfont_path) {
  if (soundfont_path.empty()) return;
  for (int level : {FLUID_WARN, FLUID_INFO, FLUID_DBG, FLUID_ERR, FLUID_PANIC}) {
    fluid_set_log_function(level, log_to_stderr, nullptr);
  }
  auto engine = std::make_unique<Engine>();
  engine->settings = new_fluid_settings();
  if (engine->settings == nullptr) return;
  fluid_settings_setnum(engine->settings, "synth.sample-rate", kSampleRate);
  fluid_settings_setint(engine->settings, "synth.dynamic-sample-loading", 0);
  fluid_settings_setint(engine->settings, "synth.lock-memory", 0);
  fluid_settings_setint(engine->settings, "synth.cpu-cores", 1);
  // FluidSynth's default 0.2 leaves a lone melody some 30 dB under the sound effects.
  fluid_settings_setnum(engine->settings, "synth.gain", kSynthGain);
  fluid_settings_setint(engine->settings, "synth.reverb.active", 1);
  fluid_settings_setint(engine->settings, "synth.chorus.active", 1);
  engine->synth = new_fluid_synth(engine->settings);
  if (engine->synth == nullptr) return;
  if (fluid_synth_sfload(engine->synth, soundfont_path.c_str(), 1) == FLUID_FAILED) {
    std::fprintf(stderr, "quirvan: cannot load the SoundFont %s; music is silent\n",
                 soundfont_path.c_str());
    return;
  }
  engine_ = std::move(engine);
}

Synth::~Synth() = default;

void Synth::send(std::uint8_t status, std::uint8_t d1, std::uint8_t d2) {
  if (!engine_) return;
  fluid_synth_t* s = engine_->synth;
  const int channel = status & 0x0F;
  switch (status & 0xF0) {
    case 0x80:
      fluid_synth_noteoff(s, channel, d1);
      break;
    case 0x90:
      fluid_synth_noteon(s, channel, d1, d2);
      break;
    case 0xA0:
      fluid_synth_key_pressure(s, channel, d1, d2);
      break;
    case 0xB0:
      fluid_synth_cc(s, channel, d1, d2);
      break;
    case 0xC0:
      fluid_synth_program_change(s, channel, d1);
      break;
    case 0xD0:
      fluid_synth_channel_pressure(s, channel, d1);
      break;
    case 0xE0:
      fluid_synth_pitch_bend(s, channel, (d2 << 7) | d1);
      break;
    default:
      break;
  }
}

void Synth::render(float* out, std::size_t frames) {
  if (!engine_) {
    std::fill(out, out + 2 * frames, 0.0f);
    return;
  }
  fluid_synth_write_float(engine_->synth, static_cast<int>(frames), out, 0, 2, out, 1, 2);
}

}  // namespace audio
