// Code page 437 as Unicode: the one table of the tree, which the authoring
// library uses too.
#include "platform/cp437.h"

#include <array>

namespace pc {

namespace {

constexpr std::array<char32_t, 128> kUpperHalf = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 88
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C8
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D8
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // E8
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // F8
};

// The pictures the font has for the control codes.
constexpr std::array<char32_t, 32> kControlGlyphs = {
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  // 00
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  // 08
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  // 10
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,  // 18
};
constexpr char32_t kHouse = 0x2302;  // 7Fh

constexpr std::array<std::string_view, 128> kNearestAscii = {{
    "C", "u",  "e",  "a",   "a",   "a", "a",   "c",   // 80 Ç ü é â ä à å ç
    "e", "e",  "e",  "i",   "i",   "i", "A",   "A",   // 88 ê ë è ï î ì Ä Å
    "E", "ae", "AE", "o",   "o",   "o", "u",   "u",   // 90 É æ Æ ô ö ò û ù
    "y", "O",  "U",  "c",   "L",   "Y", "Pts", "f",   // 98 ÿ Ö Ü ¢ £ ¥ ₧ ƒ
    "a", "i",  "o",  "u",   "n",   "N", "a",   "o",   // A0 á í ó ú ñ Ñ ª º
    "?", "-",  "-",  "1/2", "1/4", "!", "<<",  ">>",  // A8 ¿ ⌐ ¬ ½ ¼ ¡ « »
    "#", "#",  "#",  "|",   "+",   "+", "+",   "+",   // B0 ░ ▒ ▓ │ ┤ ╡ ╢ ╖
    "+", "+",  "|",  "+",   "+",   "+", "+",   "+",   // B8 ╕ ╣ ║ ╗ ╝ ╜ ╛ ┐
    "+", "+",  "+",  "+",   "-",   "+", "+",   "+",   // C0 └ ┴ ┬ ├ ─ ┼ ╞ ╟
    "+", "+",  "+",  "+",   "+",   "=", "+",   "+",   // C8 ╚ ╔ ╩ ╦ ╠ ═ ╬ ╧
    "+", "+",  "+",  "+",   "+",   "+", "+",   "+",   // D0 ╨ ╤ ╥ ╙ ╘ ╒ ╓ ╫
    "+", "+",  "+",  "#",   "#",   "#", "#",   "#",   // D8 ╪ ┘ ┌ █ ▄ ▌ ▐ ▀
    "a", "ss", "G",  "p",   "S",   "s", "u",   "t",   // E0 α ß Γ π Σ σ µ τ
    "F", "Th", "O",  "d",   "oo",  "f", "e",   "n",   // E8 Φ Θ Ω δ ∞ φ ε ∩
    "=", "+-", ">=", "<=",  "(",   ")", "/",   "~",   // F0 ≡ ± ≥ ≤ ⌠ ⌡ ÷ ≈
    "o", ".",  ".",  "v",   "n",   "2", "#",   " ",   // F8 ° ∙ · √ ⁿ ² ■ nbsp
}};

}  // namespace

char32_t cp437_to_unicode(std::uint8_t byte) {
  return byte < 0x80 ? char32_t{byte} : kUpperHalf[byte - 0x80u];
}

char32_t cp437_glyph(std::uint8_t byte) {
  if (byte < kControlGlyphs.size()) return kControlGlyphs[byte];
  if (byte == 0x7F) return kHouse;
  return cp437_to_unicode(byte);
}

std::string_view cp437_nearest_ascii(std::uint8_t byte) {
  return byte < 0x80 ? std::string_view() : kNearestAscii[byte - 0x80u];
}

int unicode_to_cp437(char32_t character) {
  if (character < 0x80) return static_cast<int>(character);
  for (std::size_t i = 0; i < kUpperHalf.size(); ++i)
    if (kUpperHalf[i] == character) return static_cast<int>(0x80 + i);
  return -1;
}

int typed_cp437(char32_t character) {
  if (character < 0x20 || character == 0x7F) return -1;
  const int b = unicode_to_cp437(character);
  return b < 0x20 || b == 0x7F ? -1 : b;
}

void append_utf8(std::string& out, char32_t c) {
  auto put = [&out](std::uint32_t byte) { out.push_back(static_cast<char>(byte)); };
  const auto v = static_cast<std::uint32_t>(c);
  if (v < 0x80) {
    put(v);
  } else if (v < 0x800) {
    put(0xC0 | (v >> 6));
    put(0x80 | (v & 0x3F));
  } else if (v < 0x10000) {
    put(0xE0 | (v >> 12));
    put(0x80 | ((v >> 6) & 0x3F));
    put(0x80 | (v & 0x3F));
  } else {
    put(0xF0 | (v >> 18));
    put(0x80 | ((v >> 12) & 0x3F));
    put(0x80 | ((v >> 6) & 0x3F));
    put(0x80 | (v & 0x3F));
  }
}

bool next_utf8(std::string_view text, std::size_t& at, char32_t& out) {
  const auto lead = static_cast<unsigned char>(text[at]);
  int length;
  char32_t value;
  char32_t minimum;
  if (lead < 0x80) {
    out = lead;
    ++at;
    return true;
  } else if ((lead & 0xE0) == 0xC0) {
    length = 2, value = lead & 0x1F, minimum = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, value = lead & 0x0F, minimum = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, value = lead & 0x07, minimum = 0x10000;
  } else {
    ++at;
    return false;
  }
  if (at + static_cast<std::size_t>(length) > text.size()) {
    ++at;
    return false;
  }
  for (int i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[at + static_cast<std::size_t>(i)]);
    if ((next & 0xC0) != 0x80) {
      ++at;
      return false;
    }
    value = (value << 6) | (next & 0x3F);
  }
  at += static_cast<std::size_t>(length);
  if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return false;
  out = value;
  return true;
}

}  // namespace pc
