/*
 * Converts between code page 437 bytes and UTF-8 through two lookup tables, built together on
 * first use from the platform's glyphs. Decoding indexes one table by byte, so each byte has a
 * result. Encoding looks a code point up in the other, which holds more characters than there are
 * bytes, so a text may come back with a look-alike in place of what was written. Encoding stops at
 * the first character it cannot convert and throws with its place.
 */
#include "authoring/cp437.h"

#include <array>
#include <unordered_map>

#include "authoring/utf8.h"
#include "i18n/translate.h"
#include "platform/cp437.h"

namespace authoring {
namespace {

struct Tables {
  std::array<char32_t, 256> glyph{};
  std::unordered_map<char32_t, std::uint8_t> code;
};

const Tables& tables() {
  static const Tables t = [] {
    Tables r;
    for (int i = 0; i < 256; ++i) r.glyph[i] = pc::cp437_glyph(static_cast<std::uint8_t>(i));
    // Filled while the glyph table still holds the drawn forms of 9, 10 and 13, so those glyphs
    // encode to these bytes as well as the controls do. Where two codes share a glyph, the higher
    // one wins.
    for (int i = 0; i < 256; ++i) r.code[r.glyph[i]] = static_cast<std::uint8_t>(i);
    // The controls themselves, and look-alikes that other tables use.
    for (char32_t c : {U'\t', U'\n', U'\r', U'\x7F'}) r.code[c] = static_cast<std::uint8_t>(c);
    // These go one way only: the character is accepted and written as this byte, but the byte
    // still decodes to the platform's glyph.
    r.code[U'β'] = 0xE1;
    r.code[U'μ'] = 0xE6;
    r.code[U'Ω'] = 0xEA;
    r.code[U'∈'] = 0xEE;
    r.code[U'ϕ'] = 0xED;
    // Must come after the code table is filled, or the drawn glyphs of these three bytes would
    // have no code.
    r.glyph[9] = U'\t';
    r.glyph[10] = U'\n';
    r.glyph[13] = U'\r';
    return r;
  }();
  return t;
}

}  // namespace

std::string describe_code_point(char32_t c) {
  constexpr char kDigits[] = "0123456789ABCDEF";
  std::string hex;
  // Six digits are made, then leading zeros are dropped down to four: 20ACh goes from 0020AC to
  // 20AC, while 1F600h keeps five.
  for (int shift = 20; shift >= 0; shift -= 4) hex += kDigits[(c >> shift) & 15];
  while (hex.size() > 4 && hex[0] == '0') hex.erase(0, 1);
  std::string s = "U+" + hex;
  // Controls are named by number only, since a raw line feed or escape would upset the message.
  if (c >= 0x20 && c != 0x7F) {
    s += " '";
    append_utf8(s, c);
    s += "'";
  }
  return s;
}

TextError::TextError(const std::string& file, int line, int column, const std::string& what)
    : std::runtime_error(file + ":" + std::to_string(line) + ":" + std::to_string(column) + ": " +
                         what),
      line_(line),
      column_(column) {}

char32_t unicode_from_cp437(std::uint8_t byte) {
  return tables().glyph[byte];
}

std::optional<std::uint8_t> cp437_from_unicode(char32_t c) {
  const auto& code = tables().code;
  const auto it = code.find(c);
  if (it == code.end()) return std::nullopt;
  return it->second;
}

bool next_code_point(std::string_view text, std::size_t& at, char32_t& c) {
  if (at >= text.size()) return false;
  // Decoding moves a copy, so that a malformed sequence leaves the caller's position where it was.
  std::size_t next = at;
  if (!pc::next_utf8(text, next, c)) return false;
  at = next;
  return true;
}

void append_utf8(std::string& out, char32_t c) {
  pc::append_utf8(out, c);
}

std::string cp437_to_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (char b : bytes) append_utf8(out, unicode_from_cp437(static_cast<std::uint8_t>(b)));
  return out;
}

std::string cp437_glyphs_to_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (char b : bytes) {
    const auto code = static_cast<std::uint8_t>(b);
    // For these three the table holds the control itself, so the glyph is asked of the platform
    // directly.
    if (code == '\t' || code == '\n' || code == '\r') {
      append_utf8(out, pc::cp437_glyph(code));
    } else {
      append_utf8(out, unicode_from_cp437(code));
    }
  }
  return out;
}

std::string utf8_to_cp437(std::string_view text, const std::string& file, int first_line) {
  std::string out;
  out.reserve(text.size());
  // Columns count characters, not bytes: a two-byte ñ moves the column on by one.
  int line = first_line, column = 1;
  for (std::size_t at = 0; at < text.size();) {
    char32_t c = 0;
    if (!next_code_point(text, at, c)) {
      // The text is scanned again from its start, with the same first line, to get the position
      // and a description of the bad sequence.
      const auto fault = find_utf8_fault(text, first_line);
      throw TextError(file, fault->line, fault->column, fault->what);
    }
    if (c == 0)
      throw TextError(file, line, column, _("a 0 character; the viewer would end the text there"));
    const auto code = cp437_from_unicode(c);
    if (!code)
      throw TextError(
          file, line, column,
          i18n::format(_("%s has no code page 437 form"), describe_code_point(c).c_str()));
    out += static_cast<char>(*code);
    if (c == U'\n') {
      ++line;
      column = 1;
    } else {
      ++column;
    }
  }
  return out;
}

}  // namespace authoring
