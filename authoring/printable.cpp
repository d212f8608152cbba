/*
 * Copies text while turning control characters and undecodable bytes into visible \xNN escapes,
 * either keeping valid UTF-8 or keeping printable ASCII alone.
 */
#include "authoring/printable.h"

#include <cstdio>

#include "authoring/cp437.h"

namespace authoring {
namespace {

void put_escaped(std::string& out, unsigned char byte) {
  char text[8];
  std::snprintf(text, sizeof text, "\\x%02X", byte);
  out += text;
}

}  // namespace

std::string printable(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t start = at;
    char32_t c = 0;
    // Only one byte is escaped on a failure, and decoding resumes at the next, so valid text after
    // it survives.
    if (!next_code_point(text, at, c)) {
      put_escaped(out, static_cast<unsigned char>(text[at++]));
    } else if (c < 0x20 || (c >= 0x7F && c < 0xA0)) {
      // C1 controls take two bytes in UTF-8: U+0085 becomes \xC2\x85.
      for (std::size_t i = start; i < at; ++i)
        put_escaped(out, static_cast<unsigned char>(text[i]));
    } else {
      out.append(text.substr(start, at - start));
    }
  }
  return out;
}

std::string escape_bytes(std::string_view bytes) {
  std::string out;
  for (const char ch : bytes) {
    const auto b = static_cast<unsigned char>(ch);
    if (b >= 0x20 && b <= 0x7E) {
      out += ch;
    } else {
      put_escaped(out, b);
    }
  }
  return out;
}

}  // namespace authoring
