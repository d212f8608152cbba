// What the sequencer plays into: a General MIDI synthesizer, or a recorder in
// tests. Messages take effect at the frame the next render begins.
#pragma once

#include <cstddef>
#include <cstdint>

namespace audio {

class MidiOut {
 public:
  virtual ~MidiOut() = default;
  // A channel message; d2 is unused by Cn and Dn.
  virtual void send(std::uint8_t status, std::uint8_t d1, std::uint8_t d2) = 0;
  // Interleaved stereo, written (not added) to `out`.
  virtual void render(float* out, std::size_t frames) = 0;
};

}  // namespace audio
