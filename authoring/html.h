// Plain HTML pages: escaping, the page frame, an article's window lines as
// styled text, and the stylesheet with the palette's colours.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "authoring/article_view.h"
#include "authoring/palette.h"

namespace authoring {

// Text or attribute value: & < > " and ' as character references.
std::string html_escape(std::string_view utf8);

// "#rrggbb".
std::string css_colour(Rgb colour);

// A complete UTF-8 page in Spanish. `title` is plain text; `body` is HTML.
std::string html_page(std::string_view title, std::string_view stylesheet, std::string_view body);

// The class of palette entry n: "c" and the number.
std::string colour_class(int entry);

// The article's lines in one <pre>, each in its palette colour (a span of
// that entry's class when it is not the text colour).
std::string article_html(const std::vector<ArticleWindow>& windows);

// The pages' stylesheet. Each palette entry's class shows the entry's colour
// where it reads on the window's grey, otherwise the text colour.
std::string stylesheet();

}  // namespace authoring
