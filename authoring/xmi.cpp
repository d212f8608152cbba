#include "authoring/xmi.h"

#include <algorithm>
#include <cstring>
#include <optional>

namespace authoring {
namespace {

using Span = std::span<const std::uint8_t>;

struct Chunk {
  char id[5] = {};
  Span data;             // clipped to the parent
  std::size_t next = 0;  // where the next sibling starts
  bool clipped = false;
};

bool plausible_id(Span in, std::size_t at) {
  if (at + 4 > in.size()) return false;
  for (std::size_t i = 0; i < 4; ++i) {
    if (in[at + i] < 0x20 || in[at + i] > 0x7E) return false;
  }
  return true;
}

// Reads the chunk at `at`; false when not even its header fits.
bool read_chunk(Span in, std::size_t at, Chunk& c) {
  if (at + 8 > in.size()) return false;
  std::memcpy(c.id, &in[at], 4);
  const std::uint32_t length = std::uint32_t{in[at + 4]} << 24 | std::uint32_t{in[at + 5]} << 16 |
                               std::uint32_t{in[at + 6]} << 8 | in[at + 7];
  const std::size_t start = at + 8;
  const std::size_t available = in.size() - start;
  c.clipped = length > available;
  c.data = in.subspan(start, std::min<std::size_t>(length, available));
  c.next = start + c.data.size();
  // Odd chunks carry a pad byte, unless a writer left it out.
  if (length % 2 != 0 && !c.clipped && !plausible_id(in, c.next)) ++c.next;
  return true;
}

bool is(const Chunk& c, const char* id) {
  return std::memcmp(c.id, id, 4) == 0;
}
bool has_type(const Chunk& c, const char* type) {
  return c.data.size() >= 4 && std::memcmp(c.data.data(), type, 4) == 0;
}

// The first fault is the one worth reading; later ones often follow from it.
void report(XmiImage& image, const std::string& what) {
  if (image.error.empty()) image.error = what;
}

std::string name(const Chunk& c) {
  return std::string("'") + c.id + "'";
}

// Where the music driver finds the next header: here, or one byte on past a
// pad byte, a known id before a merely plausible one.
bool known_id(Span in, std::size_t at) {
  for (const char* id : {"FORM", "CAT ", "EVNT", "TIMB", "RBRN", "INFO"}) {
    if (at + 4 <= in.size() && std::memcmp(&in[at], id, 4) == 0) return true;
  }
  return false;
}

std::optional<std::size_t> driver_header(Span in, std::size_t at) {
  const bool room_after_pad = in.size() - at > 8;
  const auto plausible = [&](std::size_t p) { return plausible_id(in, p) && in[p] != ' '; };
  if (known_id(in, at)) return at;
  if (room_after_pad && known_id(in, at + 1)) return at + 1;
  if (plausible(at)) return at;
  if (room_after_pad && plausible(at + 1)) return at + 1;
  return std::nullopt;
}

// The id of a chunk after the image's own in which the driver would look for
// sequences, walking on the way it does.
std::optional<std::string> chunk_after(Span in, std::size_t at) {
  Chunk c;
  while (at + 8 <= in.size()) {
    const auto header = driver_header(in, at);
    if (!header || !read_chunk(in, *header, c)) return std::nullopt;
    if (c.data.size() >= 4 && (is(c, "CAT ") || (is(c, "FORM") && !has_type(c, "XDIR"))))
      return name(c);
    at = *header + 8 + c.data.size();
  }
  return std::nullopt;
}

// A chunk id is four printable characters; anything else is damage.
std::string unreadable_id(std::size_t at, const char* where) {
  return "bytes at offset " + std::to_string(at) + " in " + where + " are not a chunk id";
}

void read_sequence(const Chunk& form, XmiImage& image) {
  XmiSequence seq;
  bool have_events = false;
  const Span body = form.data.subspan(4);
  Chunk c;
  for (std::size_t at = 0; read_chunk(body, at, c); at = c.next) {
    if (!plausible_id(body, at)) {
      report(image, unreadable_id(at, "its FORM XMID"));
      break;
    }
    if (c.clipped) report(image, name(c) + " chunk runs past its FORM XMID");
    if (is(c, "TIMB")) seq.timb.assign(c.data.begin(), c.data.end());
    if (is(c, "EVNT") && !have_events) {  // the driver plays the first one
      seq.events.assign(c.data.begin(), c.data.end());
      have_events = true;
    }
  }
  if (!have_events) {
    // The music driver keeps it as a silent sequence, so the numbers after it hold.
    report(image, "sequence " + std::to_string(image.sequences.size()) + " has no EVNT chunk");
    image.sequences.push_back(std::move(seq));
    return;
  }
  const XmiEvents decoded = decode_xmi_events(seq.events);
  if (!decoded.error.empty()) {
    report(image, "sequence " + std::to_string(image.sequences.size()) + ": " + decoded.error);
  }
  image.sequences.push_back(std::move(seq));
}

}  // namespace

XmiImage parse_xmi(Span in) {
  XmiImage image;
  Chunk c;
  if (!read_chunk(in, 0, c)) {
    report(image, "too short for an XMI image (" + std::to_string(in.size()) + " bytes)");
    return image;
  }
  if (is(c, "FORM") && has_type(c, "XDIR")) {
    Chunk info;
    if (read_chunk(c.data.subspan(4), 0, info) && is(info, "INFO") && info.data.size() >= 2) {
      image.info_count = info.data[0] | info.data[1] << 8;
    }
    if (!read_chunk(in, c.next, c)) {
      report(image, "FORM XDIR is not followed by a CAT chunk");
      return image;
    }
  }
  const bool form = is(c, "FORM") && has_type(c, "XMID");
  const bool list = is(c, "CAT ") && has_type(c, "XMID");
  if ((form || list) && c.clipped) report(image, name(c) + " chunk runs past the end of the image");
  if (form) {
    read_sequence(c, image);
  } else if (list) {
    const Span body = c.data.subspan(4);
    Chunk child;
    for (std::size_t at = 0; read_chunk(body, at, child); at = child.next) {
      // The music driver stops at such bytes: what follows plays no part.
      if (!plausible_id(body, at)) {
        report(image, unreadable_id(at, "the CAT chunk"));
        break;
      }
      if (child.clipped) report(image, name(child) + " chunk runs past its CAT chunk");
      if (is(child, "FORM") && has_type(child, "XMID")) {
        read_sequence(child, image);
      } else if (is(child, "CAT ") || (is(child, "FORM") && !has_type(child, "XDIR"))) {
        // The driver looks for sequences inside those too.
        report(image, "a nested " + name(child) + " chunk in the CAT chunk");
      }
    }
  } else {
    report(image, "no CAT XMID or FORM XMID chunk (found " + name(c) + ")");
    return image;
  }
  if (const auto further = chunk_after(in, c.next)) {
    report(image,
           "a further " + *further + " chunk after the first; the music driver reads it too");
  }
  if (image.sequences.empty() && image.error.empty()) report(image, "no sequences");
  return image;
}

XmiEvents decode_xmi_events(Span in) {
  XmiEvents out;
  std::uint32_t now = 0;
  std::size_t at = 0;
  auto quantity = [&](std::uint32_t& v) {
    v = 0;
    for (int n = 0; n < 4; ++n) {
      if (at >= in.size()) return false;
      const std::uint8_t b = in[at++];
      v = v << 7 | (b & 0x7F);
      if ((b & 0x80) == 0) return true;
    }
    return false;
  };
  auto take = [&](std::size_t n, std::vector<std::uint8_t>& data) {
    if (at + n > in.size()) return false;
    data.insert(data.end(), in.begin() + static_cast<std::ptrdiff_t>(at),
                in.begin() + static_cast<std::ptrdiff_t>(at + n));
    at += n;
    return true;
  };
  while (at < in.size() && !out.ended) {
    const std::uint8_t b = in[at];
    if (b < 0x80) {
      now += b;
      ++at;
      continue;
    }
    const std::size_t start = at++;
    XmiEvent e;
    e.time = now;
    e.status = b;
    bool ok = true;
    switch (b & 0xF0) {
      case 0x80:
      case 0x90:
        ok = take(2, e.data) && quantity(e.duration);
        break;
      case 0xA0:
      case 0xB0:
      case 0xE0:
        ok = take(2, e.data);
        break;
      case 0xC0:
      case 0xD0:
        ok = take(1, e.data);
        break;
      default:
        if (b == 0xF0 || b == 0xF7) {
          std::uint32_t n = 0;
          ok = quantity(n) && take(n, e.data);
        } else if (b == 0xFF) {
          std::uint32_t n = 0;
          ok = take(1, e.data) && quantity(n) && take(n, e.data);
          if (ok && e.data[0] == 0x2F) out.ended = true;
        } else {
          out.error =
              "unknown status byte " + std::to_string(b) + " at offset " + std::to_string(start);
          return out;
        }
    }
    if (!ok) {
      out.error = "event at offset " + std::to_string(start) + " is cut short";
      return out;
    }
    if (e.status < 0xF0) {
      for (std::uint8_t d : e.data) {
        if (d >= 0x80) {
          out.error = "data byte above 7Fh in the event at offset " + std::to_string(start);
          return out;
        }
      }
    }
    out.events.push_back(std::move(e));
  }
  if (!out.ended) out.error = "no end-of-track event";
  return out;
}

}  // namespace authoring
