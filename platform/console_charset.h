// Code page 437 in the user's charset: UTF-8, or through iconv, transliterated.
#pragma once

#include <string>
#include <string_view>

namespace pc {

// The code set of the user's locale (LC_CTYPE), as nl_langinfo names it.
const std::string& locale_codeset();
// `cp437` as `codeset` writes it; what it lacks is transliterated, else '?'.
std::string cp437_in_codeset(std::string_view cp437, const std::string& codeset);

}  // namespace pc
