// Code page 437, the viewer's character set, to and from UTF-8.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace authoring {

// A text that cannot be turned into code page 437, with where it happened.
class TextError : public std::runtime_error {
 public:
  TextError(const std::string& file, int line, int column, const std::string& what);
  int line() const { return line_; }
  int column() const { return column_; }

 private:
  int line_, column_;
};

// Tab, line feed and carriage return stay controls; the other codes below 20h
// and 7Fh are the glyphs the viewer's font draws for them.
char32_t unicode_from_cp437(std::uint8_t byte);
std::optional<std::uint8_t> cp437_from_unicode(char32_t c);

// Steps over one UTF-8 sequence; false (and `at` unchanged) when it is malformed.
bool next_code_point(std::string_view text, std::size_t& at, char32_t& c);
void append_utf8(std::string& out, char32_t c);

// "U+20AC '€'", for messages.
std::string describe_code_point(char32_t c);

std::string cp437_to_utf8(std::string_view bytes);
// Throws TextError naming `file`, the line (counted from `first_line`) and the
// column. A 0 character is refused: every text of an issue ends at its first 0.
std::string utf8_to_cp437(std::string_view text, const std::string& file, int first_line = 1);

// Like cp437_to_utf8, but tab, line feed and carriage return as the glyphs the
// font draws for them, for texts the viewer draws whole (phrases).
std::string cp437_glyphs_to_utf8(std::string_view bytes);

}  // namespace authoring
