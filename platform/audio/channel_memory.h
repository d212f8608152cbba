// What a synthesizer that comes late must be told to play on as if it had
// heard the song from its start: each channel's controllers, registered and
// non-registered parameters, program and bend.
#pragma once

#include <array>
#include <cstdint>
#include <map>

#include "platform/audio/midi_out.h"

namespace audio {

class ChannelMemory {
 public:
  // Every message the song sends passes here.
  void note(std::uint8_t status, std::uint8_t d1, std::uint8_t d2);
  // The state so far, as messages that give it to `out`.
  void replay(MidiOut& out) const;
  void forget() { channels_ = {}; }

 private:
  // A parameter is chosen by two controller pairs (101/100 registered, 99/98
  // not) and then given by data entry (6, 38): replaying the last value of each
  // controller would give the data to whichever parameter was chosen last.
  struct Parameter {
    short msb = -1;
    short lsb = -1;
  };
  struct Channel {
    Channel() { controllers.fill(-1); }
    std::array<short, 128> controllers;
    bool registered = true;               // which pair chose the current parameter
    std::map<int, Parameter> parameters;  // by registered, number MSB, number LSB
    short program = -1;
    int bend = -1;
  };
  std::array<Channel, 16> channels_{};
};

}  // namespace audio
