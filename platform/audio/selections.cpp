/*
 * Walks each sequence once, in event order, keeping a current bank per channel and whether a
 * program change has come, and merges what all sequences ask for into one result.
 */
#include "platform/audio/selections.h"

namespace audio {
namespace {

constexpr std::uint8_t kBankSelect = 0;

}  // namespace

Selections selections_of(const std::vector<xmi::Sequence>& sequences) {
  Selections found;
  for (const xmi::Sequence& sequence : sequences) {
    // Starts afresh for each sequence, so a program chosen in one can't hide an unprogrammed note
    // in the next.
    std::array<int, 16> bank{};
    std::array<bool, 16> programmed{};
    for (const xmi::Event& e : sequence) {
      if (e.kind != xmi::Event::Kind::note && e.kind != xmi::Event::Kind::message) continue;
      const int channel = e.status & 0x0F;
      const bool drums = channel == kDrumChannel;
      switch (e.status & 0xF0) {
        case 0xB0:
          if (e.d1 == kBankSelect) bank[channel] = e.d2;
          break;
        case 0xC0:
          programmed[channel] = true;
          // The bank counts only when a program change follows: bank 8, then program 5, gives (8,
          // 5) on channel 0 but (128, 5) on channel 9.
          found.presets.insert({drums ? kDrumBank : bank[channel], e.d1});
          break;
        case 0x90:
          if (!programmed[channel]) found.plays_unprogrammed[channel] = true;
          break;
        default:
          break;
      }
    }
  }
  return found;
}

}  // namespace audio
