// The General MIDI synthesizer: FluidSynth pulled for samples, or silence
// when there is no SoundFont.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/midi_out.h"
#include "platform/audio/quiet_blocks.h"
#include "platform/audio/xmi_parser.h"

namespace audio {

class Synth : public MidiOut {
 public:
  // Opens the SoundFont and reads its directory; the samples come with
  // prepare(). Call away from the audio thread. An empty path, one that does
  // not load, or too little memory to load it leaves the synth silent, and
  // complaint() says why.
  explicit Synth(const std::string& soundfont_path);
  ~Synth() override;
  Synth(const Synth&) = delete;
  Synth& operator=(const Synth&) = delete;

  bool audible() const { return engine_ != nullptr; }
  // Why a SoundFont that was named is silent, as a line to show; empty when
  // it loaded.
  const std::string& complaint() const { return complaint_; }
  // Loads and keeps the samples of every instrument the sequences select, and
  // gives program 0 to each channel they play before choosing one, so that
  // playing them reads nothing from the file. Never on the audio thread.
  // Without the memory for them the synth falls silent for good, saying so.
  void prepare(const std::vector<xmi::Sequence>& sequences);
  // False while instruments that prepare() asked for are still on their way
  // (the page fetches them); the music's clock waits for them meanwhile.
  bool ready() const;
  void send(std::uint8_t status, std::uint8_t d1, std::uint8_t d2) override;
  // Writes silence without running the synthesizer while nothing sounds.
  void render(float* out, std::size_t frames) override;

 private:
  struct Engine;
  std::unique_ptr<Engine> engine_;
  std::array<std::atomic<bool>, 16> has_program_{};
  // Out of memory for the instruments: the synthesizer is left alone from then on.
  std::atomic<bool> starved_{false};
  void starve();
  void load(const std::string& soundfont_path);
  void prepare_instruments(const std::vector<xmi::Sequence>& sequences);
  QuietBlocks quiet_;
  std::string complaint_;
};

// Marks the calling thread as the audio thread while it lives: what the synth
// reads from the file meanwhile is counted apart.
class AudioThreadScope {
 public:
  AudioThreadScope();
  ~AudioThreadScope();
  AudioThreadScope(const AudioThreadScope&) = delete;
  AudioThreadScope& operator=(const AudioThreadScope&) = delete;

 private:
  bool was_;
};

// Reads from SoundFont files, all of them and those made on the audio thread
// (there must be none: a read there is a gap in the sound).
struct SoundFontReads {
  std::uint64_t total = 0;
  std::uint64_t on_audio_thread = 0;
};
SoundFontReads soundfont_reads();

}  // namespace audio
