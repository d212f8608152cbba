#include "authoring/article_view.h"

#include <cstdlib>

#include "authoring/cp437.h"
#include "authoring/markup.h"
#include "authoring/palette.h"

namespace authoring {
namespace {

constexpr auto kLineCharacters = static_cast<std::size_t>(kLineColumns);
constexpr unsigned char kEscape = 0xFE;
constexpr int kTextColour = kFirstSlot;  // NEGROG

}  // namespace

ArticleWindow draw_article_window(std::string_view text, std::size_t first) {
  // The text's 0 byte stands just past its end.
  auto at = [&](std::size_t i) -> unsigned char {
    return i < text.size() ? static_cast<unsigned char>(text[i]) : 0;
  };
  ArticleWindow window;
  window.first_line = first;
  // As on the PC: every drawing starts in the text colour, whatever colour
  // the lines above the window left.
  int colour = kTextColour;

  // Only line feeds count when skipping: escapes there have no effect.
  std::size_t i = 0;
  for (std::size_t skip = first; skip > 0 && at(i) != 0; ++i) {
    if (at(i) == '\n') --skip;
  }

  std::string line;
  auto finish_line = [&] { window.lines.push_back({line, colour}); };
  while (window.lines.size() < static_cast<std::size_t>(kWindowLines)) {
    unsigned char c = at(i);
    bool literal = false;  // the byte after a colour escape is always a character
    if (c == kEscape && (at(i + 1) == 'C' || at(i + 1) == 'c')) {
      char digits[4] = {};
      std::size_t k = 0;
      for (; k < 3 && at(i + 2 + k) != 0; ++k) digits[k] = static_cast<char>(at(i + 2 + k));
      // The number is read as the C library reads it; the drawing keeps its low byte.
      colour = std::atoi(digits) & 0xFF;
      i += 2 + k;
      c = at(i);
      literal = true;
    }
    if (c == 0) {
      finish_line();  // the last line is drawn even when empty
      break;
    }
    if (!literal && c == '\n') {
      finish_line();
      line.clear();
    } else if (!literal && c == '\t') {
      // Cut at the line's end, where the viewer cuts it too.
      for (int k = 0; k < 8 && line.size() < kLineCharacters; ++k) line += ' ';
    } else {
      line += static_cast<char>(c);
      // As on the PC: the 81st character empties the line, itself included.
      if (line.size() > kLineCharacters) line.clear();
    }
    ++i;
  }
  return window;
}

// Port: the viewer's line number is a signed 16-bit value that wraps back to
// the top past line 32,767; the pages go on, so that no word is lost.
std::vector<ArticleWindow> article_windows(std::string_view text) {
  std::size_t line_feeds = 0;
  for (char b : text) line_feeds += b == '\n';
  std::vector<ArticleWindow> windows;
  for (std::size_t first = 0;; first += kWindowLines) {
    ArticleWindow w = draw_article_window(text, first);
    const bool full = w.lines.size() == static_cast<std::size_t>(kWindowLines);
    windows.push_back(std::move(w));
    // PgDn moves a whole window on only from a full one; a text that ends on
    // the window's last line leaves nothing for the next. As on the PC: the
    // next window starts 41 line feeds on, so one that an escape drew as a
    // glyph shows a line twice.
    if (!full) break;
    if (line_feeds < first + kWindowLines) break;
  }
  return windows;
}

std::string drawn_text_to_utf8(std::string_view cp437) {
  return cp437_glyphs_to_utf8(cp437.substr(0, cp437.find('\0')));
}

}  // namespace authoring
