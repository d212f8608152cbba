// The IFF walk and the EVNT decoder of XMI images.
#include "platform/audio/xmi_parser.h"

#include <algorithm>
#include <cstring>

namespace audio::xmi {
namespace {

constexpr std::size_t kHeader = 8;
constexpr int kMaxDepth = 4;                     // XDIR/CAT/FORM nest two deep; more is damage
constexpr std::uint32_t kMaxCount = 0x0FFFFFFF;  // what four VLQ bytes can say

std::uint32_t read_be32(const std::uint8_t* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
         std::uint32_t{p[3]};
}

bool id_is(const std::uint8_t* p, const char* id) {
  return std::memcmp(p, id, 4) == 0;
}

bool plausible_id(const std::uint8_t* p) {
  return std::all_of(p, p + 4, [](std::uint8_t c) { return c >= 0x20 && c <= 0x7E; }) &&
         p[0] != ' ';
}

bool known_id(const std::uint8_t* p) {
  for (const char* id : {"FORM", "CAT ", "EVNT", "TIMB", "RBRN", "INFO"}) {
    if (id_is(p, id)) return true;
  }
  return false;
}

// Where the next header starts: here, or one byte on past a pad byte. A known
// id wins over a merely plausible one, whatever the pad byte holds.
const std::uint8_t* next_header(const std::uint8_t* p, const std::uint8_t* end) {
  const bool room_after_pad = end - p > static_cast<std::ptrdiff_t>(kHeader);
  if (known_id(p)) return p;
  if (room_after_pad && known_id(p + 1)) return p + 1;
  if (plausible_id(p)) return p;
  if (room_after_pad && plausible_id(p + 1)) return p + 1;
  return nullptr;
}

struct Chunk {
  const std::uint8_t* id;
  const std::uint8_t* body;
  std::size_t length;  // clipped to the parent
  bool clipped;        // its length said more
};

// Walks the chunks of [begin, end), tolerating a pad byte before any header
// whether or not the previous length was odd.
template <typename Visit>
void walk(const std::uint8_t* begin, const std::uint8_t* end, Visit visit) {
  const std::uint8_t* p = begin;
  while (end - p >= static_cast<std::ptrdiff_t>(kHeader)) {
    p = next_header(p, end);
    if (p == nullptr) return;
    const std::size_t room = static_cast<std::size_t>(end - p) - kHeader;
    const std::size_t length = std::min<std::size_t>(read_be32(p + 4), room);
    visit(Chunk{p, p + kHeader, length, read_be32(p + 4) > room});
    p += kHeader + length;
  }
}

void add_form(const Chunk& form, std::vector<Form>& out) {
  Form f;
  f.clipped = form.clipped;
  walk(form.body + 4, form.body + form.length, [&](const Chunk& c) {
    f.clipped |= c.clipped;
    if (f.events == nullptr && id_is(c.id, "EVNT")) {
      f.events = c.body;
      f.events_length = c.length;
    }
    if (f.timbres == nullptr && id_is(c.id, "TIMB")) {
      f.timbres = c.body;
      f.timbres_length = c.length;
    }
  });
  out.push_back(f);
}

void collect(const std::uint8_t* begin, const std::uint8_t* end, int depth,
             std::vector<Form>& out) {
  if (depth > kMaxDepth) return;
  walk(begin, end, [&](const Chunk& c) {
    if (c.length < 4) return;  // a FORM or CAT without its type
    const std::uint8_t* type = c.body;
    if (id_is(c.id, "FORM") && id_is(type, "XMID")) {
      add_form(c, out);
    } else if (id_is(c.id, "CAT ") || (id_is(c.id, "FORM") && !id_is(type, "XDIR"))) {
      collect(c.body + 4, c.body + c.length, depth + 1, out);
    }
  });
}

class Reader {
 public:
  Reader(const std::uint8_t* data, std::size_t length) : p_(data), end_(data + length) {}
  bool done() const { return p_ >= end_; }
  bool has(std::size_t n) const { return static_cast<std::size_t>(end_ - p_) >= n; }
  std::uint8_t byte() { return *p_++; }
  // Variable-length quantity, MSB first; false when the stream stops inside it.
  bool vlq(std::uint32_t& value) {
    std::uint64_t v = 0;
    while (!done()) {
      const std::uint8_t b = byte();
      v = std::min<std::uint64_t>((v << 7) | (b & 0x7F), kMaxCount);
      if ((b & 0x80) == 0) {
        value = static_cast<std::uint32_t>(v);
        return true;
      }
    }
    return false;
  }
  bool skip(std::uint32_t n) {
    if (!has(n)) return false;
    p_ += n;
    return true;
  }

 private:
  const std::uint8_t* p_;
  const std::uint8_t* end_;
};

}  // namespace

Sequence parse_events(const std::uint8_t* data, std::size_t length) {
  Sequence seq;
  Reader in(data, length);
  const auto data_byte = [&in] { return static_cast<std::uint8_t>(in.byte() & 0x7F); };
  while (!in.done()) {
    const std::uint8_t b = in.byte();
    if (b < 0x80) {
      if (!seq.empty() && seq.back().kind == Event::Kind::wait) {
        seq.back().value = std::min(seq.back().value + b, kMaxCount);
      } else if (b > 0) {
        seq.push_back(Event{Event::Kind::wait, 0, 0, 0, b});
      }
      continue;
    }
    const std::uint8_t high = b & 0xF0;
    if (high == 0x80 || high == 0x90) {
      Event e{Event::Kind::note, static_cast<std::uint8_t>(0x90 | (b & 0x0F)), 0, 0, 0};
      if (!in.has(2)) break;
      e.d1 = data_byte();
      e.d2 = data_byte();
      if (!in.vlq(e.value)) break;
      seq.push_back(e);
    } else if (high == 0xA0 || high == 0xB0 || high == 0xE0) {
      if (!in.has(2)) break;
      Event e{Event::Kind::message, b, 0, 0, 0};
      e.d1 = data_byte();
      e.d2 = data_byte();
      seq.push_back(e);
    } else if (high == 0xC0 || high == 0xD0) {
      if (!in.has(1)) break;
      seq.push_back(Event{Event::Kind::message, b, data_byte(), 0, 0});
    } else if (b == 0xF0 || b == 0xF7) {
      std::uint32_t n = 0;
      if (!in.vlq(n) || !in.skip(n)) break;
    } else if (b == 0xFF) {
      if (!in.has(1)) break;
      const std::uint8_t type = in.byte();
      std::uint32_t n = 0;
      if (type == 0x2F) break;
      if (!in.vlq(n) || !in.skip(n)) break;
    }
    // F1 to FE carry nothing a sequence needs: skipped as one byte.
  }
  seq.push_back(Event{});
  return seq;
}

std::vector<Form> forms(const std::uint8_t* data, std::size_t length) {
  std::vector<Form> out;
  if (data != nullptr) collect(data, data + length, 0, out);
  return out;
}

std::vector<Sequence> parse_image(const std::uint8_t* data, std::size_t length) {
  std::vector<Sequence> out;
  for (const Form& f : forms(data, length)) {
    // A FORM without EVNT stays a silent sequence, so the numbers after it hold.
    out.push_back(f.events != nullptr ? parse_events(f.events, f.events_length)
                                      : Sequence{Event{}});
  }
  return out;
}

}  // namespace audio::xmi
