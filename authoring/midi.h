// Standard MIDI files to and from XMI sequences.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace authoring {

// The most bytes of music the viewer loads from one music file.
constexpr std::size_t kMaxXmiBytes = 0xFFFF;

// The EVNT data of the sequences of one Standard MIDI file: one for types 0
// and 1 (tracks merged), one per track for type 2. Throws std::runtime_error
// naming `name` when the file does not parse or cannot be converted faithfully:
// data bytes of 80h and above, or a sequence too long for the viewer.
std::vector<std::vector<std::uint8_t>> xmi_events_from_smf(std::span<const std::uint8_t> smf,
                                                           const std::string& name);

// One XMI image (FORM XDIR with INFO's count, then CAT XMID) of these sequences.
std::vector<std::uint8_t> xmi_from_sequences(const std::vector<std::vector<std::uint8_t>>& events);

// A type-0 Standard MIDI file of one sequence: 60 ticks a quarter at 500,000 us
// a quarter, so one tick is one interval; notes become note-on/note-off pairs.
std::vector<std::uint8_t> smf_from_xmi_events(std::span<const std::uint8_t> events);

}  // namespace authoring
