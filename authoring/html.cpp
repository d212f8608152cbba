/*
 * Builds the parts of a web page that shows an issue: the page frame, the articles as preformatted
 * text and the stylesheet that colours them. An article line carries only a class made from its
 * palette entry, and the stylesheet has a rule for each of the 256 entries, so both must take the
 * name from colour_class. Drawn text is turned into UTF-8 first and escaped after. The page frame
 * escapes its title and stylesheet link but inserts the body as it stands, so the body must
 * already be finished HTML.
 */
#include "authoring/html.h"

#include <cstdio>

#include "authoring/contrast.h"

namespace authoring {
namespace {

constexpr int kTextEntry = kFirstSlot;        // NEGROG, the article text
constexpr int kWindowEntry = kFirstSlot + 1;  // BLANCOG, the window's inside
constexpr int kLinkEntry = kFirstSlot + 4;    // AZUL

std::string entry_colour(int entry) {
  return css_colour(viewer_palette_8bit()[static_cast<std::size_t>(entry)]);
}

}  // namespace

// Going byte by byte does not split a character: the five escaped ones are ASCII, and the bytes of
// a longer UTF-8 sequence are all 80h or above. Both quotes are replaced so that the result can
// also stand inside an attribute.
std::string html_escape(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (char c : utf8) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string css_colour(Rgb c) {
  // Exactly enough for the # sign, six digits and the closing 0; an 8-bit channel takes no more
  // than two digits.
  char text[8];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", c.r, c.g, c.b);
  return text;
}

std::string html_page(std::string_view title, std::string_view stylesheet, std::string_view body) {
  std::string page =
      "<!DOCTYPE html>\n"
      "<html lang=\"es\">\n"
      "<head>\n"
      "<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
      "<title>";
  page += html_escape(title);
  page += "</title>\n<link rel=\"stylesheet\" href=\"";
  page += html_escape(stylesheet);
  page += "\">\n</head>\n<body>\n";
  page += body;
  page += "</body>\n</html>\n";
  return page;
}

std::string colour_class(int entry) {
  return "c" + std::to_string(entry);
}

// Joins the windows into one block with no mark between them, so a reader scrolls through what the
// viewer showed page by page. Lines that two windows both hold appear twice here too.
std::string article_html(const std::vector<ArticleWindow>& windows) {
  // The line break after <pre> is dropped by every parser, so a first empty
  // line is kept.
  std::string out = "<pre class=\"article\">\n";
  bool first = true;
  for (const ArticleWindow& w : windows) {
    for (const DrawnLine& line : w.lines) {
      // The break goes before each line but the first, across windows as well, so no empty line is
      // added at the end or where two windows meet.
      if (!first) out += '\n';
      first = false;
      const std::string text = html_escape(drawn_text_to_utf8(line.text));
      // The text entry needs no span, as the stylesheet gives the whole page that colour; an empty
      // line has nothing to colour.
      if (line.colour == kTextEntry || text.empty()) {
        out += text;
      } else {
        out += "<span class=\"" + colour_class(line.colour) + "\">" + text + "</span>";
      }
    }
  }
  out += "</pre>\n";
  return out;
}

std::string stylesheet() {
  const Palette& p = viewer_palette_8bit();
  // The text colour serves twice: as the page's own, and as the replacement for entries that read
  // poorly on the window's grey.
  const Rgb window = p[kWindowEntry], text = p[kTextEntry];
  std::string css =
      "/* The article window's colours: its grey inside, its near-black text. */\n"
      "html { background: " +
      css_colour(window) + "; color: " + css_colour(text) +
      "; }\n"
      "body { margin: 0 auto; max-width: 48rem; padding: 1rem; font-family: sans-serif;\n"
      "       line-height: 1.4; }\n"
      "a { color: " +
      entry_colour(kLinkEntry) +
      "; }\n"
      "img { max-width: 100%; height: auto; }\n"
      "/* 80 columns as the viewer drew them: scroll sideways, never wrap. */\n"
      "pre { font-family: monospace; white-space: pre; overflow-x: auto; line-height: 1.25; }\n"
      "nav ul { list-style: none; padding: 0; display: flex; flex-wrap: wrap; gap: 1rem; }\n"
      "audio { display: block; max-width: 100%; }\n"
      "/* Palette entries as the viewer showed them right after start-up; those too\n"
      "   faint on the grey take the text colour. */\n";
  // All entries get a rule, used or not, so that one stylesheet serves any article: a line's
  // colour is from 0 to 255.
  for (int n = 0; n < 256; ++n) {
    const Rgb c = p[static_cast<std::size_t>(n)];
    // Port: the web page trades a faint colour for legibility.
    const Rgb shown = readable_colour(c, window, text);
    css += "." + colour_class(n) + " { color: " + css_colour(shown) + "; }";
    // A replaced entry keeps its true colour in a CSS comment, so the palette can still be read
    // from the stylesheet.
    if (!(shown == c)) css += " /* " + css_colour(c) + " */";
    css += "\n";
  }
  return css;
}

}  // namespace authoring
