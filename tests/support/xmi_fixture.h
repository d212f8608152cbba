// Small XMI images built in code, in the three container shapes.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace fixture {

using Bytes = std::vector<std::uint8_t>;

inline Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// One IFF chunk; `pad` adds the byte that an odd length calls for.
inline Bytes chunk(const std::string& id, const Bytes& body, bool pad = true) {
  Bytes out(id.begin(), id.end());
  const auto n = static_cast<std::uint32_t>(body.size());
  for (int shift : {24, 16, 8, 0}) out.push_back(static_cast<std::uint8_t>(n >> shift));
  out = out + body;
  if (pad && body.size() % 2 == 1) out.push_back(0);
  return out;
}

inline Bytes typed(const std::string& id, const std::string& type, const Bytes& children,
                   bool pad = true) {
  return chunk(id, Bytes(type.begin(), type.end()) + children, pad);
}

inline Bytes sequence(const Bytes& events, bool pad = true) {
  const Bytes timb = chunk("TIMB", {1, 0, 0, 0}, pad);
  return typed("FORM", "XMID", timb + chunk("EVNT", events, pad), pad);
}

// The usual shape: FORM XDIR with INFO, then CAT XMID holding each sequence.
inline Bytes xdir_cat(const std::vector<Bytes>& events, bool pad = true) {
  Bytes forms;
  for (const Bytes& e : events) forms = forms + sequence(e, pad);
  const auto count = static_cast<std::uint8_t>(events.size());
  return typed("FORM", "XDIR", chunk("INFO", {count, 0}, pad), pad) +
         typed("CAT ", "XMID", forms, pad);
}

inline Bytes cat_only(const std::vector<Bytes>& events, bool pad = true) {
  Bytes forms;
  for (const Bytes& e : events) forms = forms + sequence(e, pad);
  return typed("CAT ", "XMID", forms, pad);
}

inline Bytes bare_form(const Bytes& events, bool pad = true) {
  return sequence(events, pad);
}

constexpr std::uint8_t kEnd[] = {0xFF, 0x2F, 0x00};

// Events followed by the end of track.
inline Bytes ended(std::initializer_list<std::uint8_t> events) {
  Bytes out(events);
  return out + Bytes(std::begin(kEnd), std::end(kEnd));
}

// The smallest image: a bare FORM XMID without TIMB whose one sequence ends at once.
inline Bytes tiny_xmi() {
  return typed("FORM", "XMID", chunk("EVNT", Bytes(std::begin(kEnd), std::end(kEnd))));
}

}  // namespace fixture
