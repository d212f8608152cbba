// The General MIDI synthesizer: FluidSynth pulled for samples, or silence
// when there is no SoundFont.
#pragma once

#include <memory>
#include <string>

#include "platform/audio/midi_out.h"

namespace audio {

class Synth : public MidiOut {
 public:
  // Loads the SoundFont (slow: call away from the audio thread). An empty
  // path, or one that does not load, leaves the synth silent.
  explicit Synth(const std::string& soundfont_path);
  ~Synth() override;
  Synth(const Synth&) = delete;
  Synth& operator=(const Synth&) = delete;

  bool audible() const { return engine_ != nullptr; }
  void send(std::uint8_t status, std::uint8_t d1, std::uint8_t d2) override;
  void render(float* out, std::size_t frames) override;

 private:
  struct Engine;
  std::unique_ptr<Engine> engine_;
};

}  // namespace audio
