/*
 * Picks the FluidSynth call by the status byte's high four bits and the channel by its low four; a
 * status outside 80h to EFh is ignored.
 */
#include "platform/audio/fluid_midi.h"

namespace audio {

void send_to_fluidsynth(fluid_synth_t* s, std::uint8_t status, std::uint8_t d1, std::uint8_t d2) {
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
      // d2 holds the high seven bits, so d1 0 and d2 64 make 8192, no bend.
      fluid_synth_pitch_bend(s, channel, (d2 << 7) | d1);
      break;
    default:
      break;
  }
}

}  // namespace audio
