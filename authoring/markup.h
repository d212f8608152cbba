// Article markup: UTF-8 text with {color NAME} and {{ }} to and from the
// code page 437 text the viewer renders (FEh 'C' nnn colour escapes).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "authoring/cp437.h"

namespace authoring {

constexpr int kWindowColumns = 74;  // characters the article window shows
constexpr int kLineColumns = 80;    // the 81st character restarts the line

struct ArticleOptions {
  // Paragraphs (runs of lines that are not blank and do not start with a
  // space or a tab) are filled to this many characters; 0 keeps the lines.
  int reflow_width = 0;
  // Each line that a colour carries over to gets the escape again, so the
  // colour holds however far the window is scrolled.
  bool repeat_color = false;
  // Lines of more than 80 characters are warned about, not refused: for
  // stored issues that hold them, so that they build back as they were.
  bool keep_long_lines = false;
  // The reading stops once more errors than this are found: the first ones,
  // by place in the file, are kept and `more_errors` says there are others.
  std::size_t max_errors = SIZE_MAX;
};

struct Article {
  std::string text;                   // code page 437, without its 0 byte
  std::vector<std::string> warnings;  // "file:line: ..." each
  std::vector<TextError> errors;      // every one up to max_errors, in the file's order
  bool more_errors = false;           // more than max_errors
};

// Never throws: what cannot be read is left out and listed in `errors`.
Article read_article_markup(std::string_view utf8, const std::string& file,
                            const ArticleOptions& options = {});

// The same, throwing the first error.
Article article_from_markup(std::string_view utf8, const std::string& file,
                            const ArticleOptions& options = {});

// Where a colour carried over from an earlier line is lost once that line
// scrolls out of the window, in an article as stored; lines count from 1 as
// the window numbers them. "name:line: ..." each.
std::vector<std::string> lost_colour_warnings(std::string_view cp437, const std::string& name);

// The widest line of an article as stored, counted as the renderer counts
// (a tab 8, an escape 0).
int widest_line(std::string_view cp437);

// The reverse; article_from_markup of the result gives back the same bytes.
std::string markup_from_article(std::string_view cp437);

}  // namespace authoring
