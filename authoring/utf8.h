// What a text file is before it is code page 437: its byte order mark, and
// whether it is UTF-8 at all.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace authoring {

// A text without its UTF-8 byte order mark, if it has one.
std::string_view without_bom(std::string_view text);

// Starts with a UTF-16 byte order mark, as some editors save "Unicode" text.
bool starts_as_utf16(std::string_view text);

// Where a text first fails to be UTF-8, and a word on why.
struct Utf8Fault {
  std::size_t offset = 0;
  int line = 1, column = 1;
  std::string what;  // "malformed UTF-8 ...", with a hint when it looks like Latin-1 or UTF-16
};
std::optional<Utf8Fault> find_utf8_fault(std::string_view text, int first_line = 1);

}  // namespace authoring
