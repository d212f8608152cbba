// An article as the viewer's text window draws it: which characters each
// window line shows, and in which palette colour.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace authoring {

constexpr int kWindowLines = 41;

struct DrawnLine {
  std::string text;  // code page 437 bytes as drawn: tabs already spaces
  int colour = 0;    // palette entry the line is drawn in, 0..255
};

struct ArticleWindow {
  std::size_t first_line = 0;  // the line the window was asked to start at
  std::vector<DrawnLine> lines;
};

// One drawing of the window from line `first`, as the viewer makes it.
// `text` is the decoded article without its 0 byte.
ArticleWindow draw_article_window(std::string_view text, std::size_t first);

// The windows a reader sees paging on with PgDn from the top, up to the one
// that shows the end of the text.
std::vector<ArticleWindow> article_windows(std::string_view text);

// The characters of a drawn text (an article line, a phrase, a caption) as
// Unicode: the font's glyphs for every code, controls included; the text
// ends at its first 0 byte, as a drawn string does.
std::string drawn_text_to_utf8(std::string_view cp437);

}  // namespace authoring
