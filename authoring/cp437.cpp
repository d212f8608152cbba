#include "authoring/cp437.h"

#include <array>
#include <unordered_map>

namespace authoring {
namespace {

// The glyphs of 00h..1Fh, 7Fh and 80h..FFh, each one UTF-8 character.
constexpr const char* kLow[32] = {"\0", "☺", "☻", "♥", "♦", "♣", "♠", "•", "◘", "○", "◙",
                                  "♂",  "♀", "♪", "♫", "☼", "►", "◄", "↕", "‼", "¶", "§",
                                  "▬",  "↨", "↑", "↓", "→", "←", "∟", "↔", "▲", "▼"};
constexpr const char* kHigh =
    "ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒáíóúñÑªº¿⌐¬½¼¡«»░▒▓│┤╡╢╖╕╣║╗╝╜╛┐"
    "└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00A0";

char32_t decode_one(const char* s) {
  std::size_t at = 0;
  char32_t c = 0;
  const std::string_view v(s, s[0] == '\0' ? 1 : std::char_traits<char>::length(s));
  next_code_point(v, at, c);
  return c;
}

struct Tables {
  std::array<char32_t, 256> glyph{};
  std::unordered_map<char32_t, std::uint8_t> code;
};

const Tables& tables() {
  static const Tables t = [] {
    Tables r;
    for (int i = 0; i < 32; ++i) r.glyph[i] = decode_one(kLow[i]);
    for (int i = 32; i < 127; ++i) r.glyph[i] = static_cast<char32_t>(i);
    r.glyph[127] = U'⌂';
    std::string_view high(kHigh);
    std::size_t at = 0;
    for (int i = 128; i < 256; ++i) next_code_point(high, at, r.glyph[i]);
    for (int i = 0; i < 256; ++i) r.code[r.glyph[i]] = static_cast<std::uint8_t>(i);
    // The controls themselves, and look-alikes that other tables use.
    for (char32_t c : {U'\t', U'\n', U'\r', U'\x7F'}) r.code[c] = static_cast<std::uint8_t>(c);
    r.code[U'β'] = 0xE1;
    r.code[U'μ'] = 0xE6;
    r.code[U'Ω'] = 0xEA;
    r.code[U'∈'] = 0xEE;
    r.code[U'ϕ'] = 0xED;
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
  for (int shift = 20; shift >= 0; shift -= 4) hex += kDigits[(c >> shift) & 15];
  while (hex.size() > 4 && hex[0] == '0') hex.erase(0, 1);
  std::string s = "U+" + hex;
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
  const auto b0 = static_cast<unsigned char>(text[at]);
  int extra = 0;
  char32_t value = 0;
  if (b0 < 0x80) {
    c = b0;
    ++at;
    return true;
  } else if ((b0 & 0xE0) == 0xC0) {
    extra = 1;
    value = b0 & 0x1F;
  } else if ((b0 & 0xF0) == 0xE0) {
    extra = 2;
    value = b0 & 0x0F;
  } else if ((b0 & 0xF8) == 0xF0) {
    extra = 3;
    value = b0 & 0x07;
  } else {
    return false;
  }
  if (at + static_cast<std::size_t>(extra) >= text.size()) return false;
  for (int k = 1; k <= extra; ++k) {
    const auto b = static_cast<unsigned char>(text[at + k]);
    if ((b & 0xC0) != 0x80) return false;
    value = value << 6 | (b & 0x3F);
  }
  static constexpr char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
  if (value < kMin[extra] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
    return false;  // overlong, out of range or a surrogate
  }
  c = value;
  at += static_cast<std::size_t>(extra) + 1;
  return true;
}

void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | c >> 6);
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | c >> 12);
    out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | c >> 18);
    out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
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
    if (code == '\t' || code == '\n' || code == '\r') {
      out += kLow[code];
    } else {
      append_utf8(out, unicode_from_cp437(code));
    }
  }
  return out;
}

std::string utf8_to_cp437(std::string_view text, const std::string& file, int first_line) {
  std::string out;
  out.reserve(text.size());
  int line = first_line, column = 1;
  for (std::size_t at = 0; at < text.size();) {
    char32_t c = 0;
    if (!next_code_point(text, at, c)) throw TextError(file, line, column, "malformed UTF-8");
    if (c == 0)
      throw TextError(file, line, column, "a 0 character; the viewer would end the text there");
    const auto code = cp437_from_unicode(c);
    if (!code)
      throw TextError(file, line, column, describe_code_point(c) + " has no code page 437 form");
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
