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

// One FORM XMID as the image walk finds it: its first EVNT and first TIMB.
struct Form {
  const std::uint8_t* events = nullptr;  // null when it has no EVNT
  std::size_t events_length = 0;
  const std::uint8_t* timbres = nullptr;  // null when it has no TIMB
  std::size_t timbres_length = 0;
  bool clipped = false;  // it, or a chunk in it, claims more bytes than its parent holds
};

// The FORM XMID chunks in image order, one per sequence: the walk parse_image
// makes, for readers that want the bytes.
std::vector<Form> forms(const std::uint8_t* data, std::size_t length);

// Sequences in image order. Damage never fails: what cannot be read is dropped,
// a stream that stops short ends there, an image with no FORM XMID has none.
std::vector<Sequence> parse_image(const std::uint8_t* data, std::size_t length);

// One EVNT chunk's data.
Sequence parse_events(const std::uint8_t* data, std::size_t length);

}  // namespace audio::xmi
