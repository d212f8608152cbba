// Code page 437, the PC's character set, and Unicode.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace pc {

// The character a byte shows; bytes below 80h are ASCII and its controls.
char32_t cp437_to_unicode(std::uint8_t byte);
// The glyph the PC's font draws for a byte: the same, but for the controls
// (00h to 1Fh) and 7Fh, which are pictures there (01h a face, 7Fh a house).
// 00h stays 0.
char32_t cp437_glyph(std::uint8_t byte);
// The byte for a character, or -1 when code page 437 has none.
int unicode_to_cp437(char32_t character);
// The byte a key typing `character` put into the keyboard buffer, or -1:
// control characters are keys, not text, and 7Fh is a picture no keyboard types.
int typed_cp437(char32_t character);
// The nearest ASCII for a byte of the upper half, for a charset that lacks
// it: a letter's base letter (á a, ñ n, ß ss), a line of the box pictures
// its - | +, a shade #; "" for a byte below 80h.
std::string_view cp437_nearest_ascii(std::uint8_t byte);
// Appends the UTF-8 form of a code point.
void append_utf8(std::string& out, char32_t character);
// Decodes the code point at `at` and steps past it; false, one byte on, when
// the sequence there is malformed, overlong, a surrogate or cut short.
bool next_utf8(std::string_view text, std::size_t& at, char32_t& out);

}  // namespace pc
