/*
 * Remembers what a song has last set on each of 16 channels and plays it back as MIDI messages.
 * note() files control changes, programs and pitch bends by channel; data entry goes to the
 * parameter selected at that moment, not to a plain controller slot. replay() only reads this
 * state, sending plain controllers first, then parameters with their selection, then program and
 * bend. A value still at -1 has not been set and is not sent.
 */
#include "platform/audio/channel_memory.h"

namespace audio {

namespace {

constexpr std::uint8_t kDataMsb = 6;
constexpr std::uint8_t kDataLsb = 38;
constexpr std::uint8_t kNrpnLsb = 98;
constexpr std::uint8_t kNrpnMsb = 99;
constexpr std::uint8_t kRpnLsb = 100;
constexpr std::uint8_t kRpnMsb = 101;
constexpr std::uint8_t kFirstModeMessage = 120;

bool chooses_parameter(std::uint8_t controller) {
  return controller >= kNrpnLsb && controller <= kRpnMsb;
}

// Packs a parameter into one map key that replay() takes apart again: registered, MSB 0, LSB 1
// gives 10001h, the same pair unregistered 0001h.
int parameter_key(bool registered, short msb, short lsb) {
  return (registered ? 1 << 16 : 0) | (msb & 0xFF) << 8 | (lsb & 0xFF);
}

}  // namespace

void ChannelMemory::note(std::uint8_t status, std::uint8_t d1, std::uint8_t d2) {
  Channel& c = channels_[status & 0x0F];
  switch (status & 0xF0) {
    case 0xB0: {
      const std::uint8_t controller = d1 & 0x7F;
      if (controller >= kFirstModeMessage) break;  // not the channel mode messages
      if (controller == kDataMsb || controller == kDataLsb) {
        const bool registered = c.registered;
        const short msb = c.controllers[registered ? kRpnMsb : kNrpnMsb];
        const short lsb = c.controllers[registered ? kRpnLsb : kNrpnLsb];
        // No parameter chosen (or the null one): the data goes nowhere.
        if (msb < 0 || lsb < 0 || (registered && msb == 127 && lsb == 127)) break;
        Parameter& p = c.parameters[parameter_key(registered, msb, lsb)];
        (controller == kDataMsb ? p.msb : p.lsb) = d2;
        break;
      }
      if (chooses_parameter(controller)) c.registered = controller >= kRpnLsb;
      c.controllers[controller] = d2;
      break;
    }
    case 0xC0:
      c.program = d1;
      break;
    case 0xE0:
      // Fourteen bits, the low seven in d1: d1 0 and d2 64 give 8192, the centre.
      c.bend = (d2 << 7) | d1;
      break;
    default:
      break;
  }
}

void ChannelMemory::replay(MidiOut& out) const {
  for (std::uint8_t channel = 0; channel < 16; ++channel) {
    const Channel& c = channels_[channel];
    const auto cc = [&](std::uint8_t controller, short value) {
      out.send(static_cast<std::uint8_t>(0xB0 | channel), controller,
               static_cast<std::uint8_t>(value));
    };
    for (std::uint8_t controller = 0; controller < kFirstModeMessage; ++controller) {
      // The parameter selectors are held back here, since their order matters and the loops below
      // send them; 6 and 38 are never set in this array, as note() stores them under a parameter.
      if (!chooses_parameter(controller) && c.controllers[controller] >= 0)
        cc(controller, c.controllers[controller]);
    }
    for (const auto& [key, value] : c.parameters) {
      const bool registered = (key >> 16) != 0;
      cc(registered ? kRpnMsb : kNrpnMsb, static_cast<short>((key >> 8) & 0xFF));
      cc(registered ? kRpnLsb : kNrpnLsb, static_cast<short>(key & 0xFF));
      if (value.msb >= 0) cc(kDataMsb, value.msb);
      if (value.lsb >= 0) cc(kDataLsb, value.lsb);
    }
    // The parameter chosen last stays chosen, for data entry still to come.
    const std::uint8_t last_pair[2][2] = {{kNrpnMsb, kNrpnLsb}, {kRpnMsb, kRpnLsb}};
    // The pair in use is sent second, because whichever pair arrives last takes the data entry
    // that follows.
    for (const bool registered : {!c.registered, c.registered}) {
      for (const std::uint8_t controller : last_pair[registered ? 1 : 0]) {
        if (c.controllers[controller] >= 0) cc(controller, c.controllers[controller]);
      }
    }
    if (c.program >= 0) {
      out.send(static_cast<std::uint8_t>(0xC0 | channel), static_cast<std::uint8_t>(c.program), 0);
    }
    if (c.bend >= 0) {
      out.send(static_cast<std::uint8_t>(0xE0 | channel), static_cast<std::uint8_t>(c.bend & 0x7F),
               static_cast<std::uint8_t>(c.bend >> 7));
    }
  }
}

}  // namespace audio
