// Small Standard MIDI files built in code: a header and tracks of raw events,
// each track closed with its end of track.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace fixture {

// `tracks` hold delta times and events as the file stores them.
inline std::vector<std::uint8_t> smf(int format, std::uint16_t division,
                                     const std::vector<std::vector<std::uint8_t>>& tracks) {
  std::vector<std::uint8_t> out = {'M',
                                   'T',
                                   'h',
                                   'd',
                                   0,
                                   0,
                                   0,
                                   6,
                                   0,
                                   static_cast<std::uint8_t>(format),
                                   0,
                                   static_cast<std::uint8_t>(tracks.size()),
                                   static_cast<std::uint8_t>(division >> 8),
                                   static_cast<std::uint8_t>(division)};
  for (const auto& t : tracks) {
    const std::size_t length = t.size() + 4;
    out.insert(out.end(), {'M', 'T', 'r', 'k'});
    for (int shift : {24, 16, 8, 0}) out.push_back(static_cast<std::uint8_t>(length >> shift));
    out.insert(out.end(), t.begin(), t.end());
    out.insert(out.end(), {0, 0xFF, 0x2F, 0});
  }
  return out;
}

}  // namespace fixture
