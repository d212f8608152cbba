// What a song asks of the General MIDI synthesizer: each (bank, program) its
// program changes select, and the channels that sound before choosing one,
// which play program 0 as the General MIDI reset leaves them. Pure: the
// desktop's synthesizer reads those instruments ahead, the page fetches them.
#pragma once

#include <array>
#include <set>
#include <utility>
#include <vector>

#include "platform/audio/xmi_parser.h"

namespace audio {

constexpr int kDrumChannel = 9;  // MIDI channel 10
constexpr int kDrumBank = 128;   // where a SoundFont keeps the drum kits

struct Selections {
  std::set<std::pair<int, int>> presets;  // (bank, program)
  std::array<bool, 16> plays_unprogrammed{};
};

Selections selections_of(const std::vector<xmi::Sequence>& sequences);

}  // namespace audio
