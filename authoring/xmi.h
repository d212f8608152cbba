// A small XMI reader: the container's sequences and the events of each.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace authoring {

constexpr int kXmiIntervalsPerSecond = 120;

struct XmiSequence {
  std::vector<std::uint8_t> timb;    // TIMB data, empty when absent
  std::vector<std::uint8_t> events;  // EVNT data
};

struct XmiImage {
  std::vector<XmiSequence> sequences;  // the FORM XMID chunks in order
  int info_count = -1;                 // INFO's count under XDIR, -1 when absent
  std::string error;                   // empty when the image parses
};

// Accepts XDIR + CAT, CAT alone and a bare FORM XMID. Never throws.
XmiImage parse_xmi(std::span<const std::uint8_t> image);

struct XmiEvent {
  std::uint32_t time = 0;          // in intervals from the start
  std::uint8_t status = 0;         // 0xFF for meta events
  std::vector<std::uint8_t> data;  // data bytes; a meta event's type first
  std::uint32_t duration = 0;      // notes only, in intervals
};

struct XmiEvents {
  std::vector<XmiEvent> events;
  bool ended = false;  // reached FF 2F
  std::string error;
};

XmiEvents decode_xmi_events(std::span<const std::uint8_t> events);

// What the music driver's own sequencer meets playing a sequence through: a
// fault where it never waits (the viewer stops it there), a warning where more
// notes sound at once than the driver's 32 (the oldest is ended early).
struct XmiPlayNote {
  std::size_t sequence = 0;
  bool fault = false;          // it never waits; else too many notes at once
  std::uint64_t interval = 0;  // where, from the sequence's start
  int channel = 0;             // a warning's: the note's MIDI channel, 1 to 16
};
// Every sequence of the image, in order, within one budget of events played,
// so that a damaged image cannot take long; past it, the rest go unchecked.
std::vector<XmiPlayNote> play_through_xmi(std::span<const std::uint8_t> image);
// In words, `name` being what the author calls the sequence.
std::string describe(const XmiPlayNote& note, const std::string& name);
// "FILE: sequence N": what a sequence is called by the file that holds it.
std::string sequence_name(const std::string& file, std::size_t sequence);

}  // namespace authoring
