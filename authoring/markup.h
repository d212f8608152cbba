// Article markup: UTF-8 text with {color NAME} and {{ }} to and from the
// code page 437 text the viewer renders (FEh 'C' nnn colour escapes).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace authoring {

constexpr int kWindowColumns = 74;  // characters the article window shows
constexpr int kLineColumns = 80;    // the 81st character restarts the line

struct Article {
  std::string text;                   // code page 437, without its 0 byte
  std::vector<std::string> warnings;  // "file:line: ..." each
};

// Throws TextError for an unmappable character or malformed markup.
Article article_from_markup(std::string_view utf8, const std::string& file);

// The reverse; article_from_markup of the result gives back the same bytes.
std::string markup_from_article(std::string_view cp437);

}  // namespace authoring
