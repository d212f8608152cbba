// Code page 437 in the user's charset: UTF-8, or through iconv, transliterated.
// Port: a locale that is not UTF-8 got raw code page 437 bytes before.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace pc {

// The code set of the user's locale (LC_CTYPE), as nl_langinfo names it.
const std::string& locale_codeset();
// The characters of a single-byte `codeset`'s upper half (0 where a byte is
// none); nothing for UTF-8 or a charset of several bytes a character.
std::optional<std::array<char32_t, 128>> single_byte_upper_half(const std::string& codeset);

// `cp437` as `codeset` writes it; what it lacks is transliterated as the
// user's locale does, else written as its nearest ASCII (á a, ñ n, ¿ ?).
std::string cp437_in_codeset(std::string_view cp437, const std::string& codeset);

// Text in `codeset` (a translated message comes in the user's) as UTF-8, which
// a window's title and a message box take; a byte with no form there is '?'.
std::string utf8_from_codeset(std::string_view text, const std::string& codeset);

}  // namespace pc
