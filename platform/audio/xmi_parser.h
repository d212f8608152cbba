// XMI images: the IFF container and the event stream of each sequence,
// decoded once at registration so the sequencer never meets damaged bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace audio::xmi {

struct Event {
  enum class Kind : std::uint8_t {
    wait,     // `value` intervals pass before the next event
    note,     // status 9n, d1 key, d2 velocity, `value` duration in intervals
    message,  // a channel message: An, Bn, En with d1 d2; Cn, Dn with d1
    end,      // FF 2F, or the stream ran out
  };
  Kind kind = Kind::end;
  std::uint8_t status = 0;
  std::uint8_t d1 = 0;
  std::uint8_t d2 = 0;
  std::uint32_t value = 0;
};

using Sequence = std::vector<Event>;  // always ends with one `end`

// Sequences in image order. Damage never fails: what cannot be read is dropped,
// a stream that stops short ends there, an image with no FORM XMID has none.
std::vector<Sequence> parse_image(const std::uint8_t* data, std::size_t length);

// One EVNT chunk's data.
Sequence parse_events(const std::uint8_t* data, std::size_t length);

}  // namespace audio::xmi
