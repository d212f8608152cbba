// The article markup and the code page 437 conversions, both ways. The input
// is taken as viewer bytes and as UTF-8 source; each way must come back. The
// source is read with the options its first byte picks (reflow, repeated
// colours); stored articles may hold lines of any length.
#include <algorithm>
#include <string>

#include "authoring/cp437.h"
#include "authoring/markup.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  // Viewer bytes: a text of an issue ends at its first 0.
  const std::string bytes = input.substr(0, input.find('\0'));

  fuzz::check(authoring::utf8_to_cp437(authoring::cp437_to_utf8(bytes), "fuzz") == bytes,
              "code page 437 to UTF-8 and back changed the text");
  fuzz::check(authoring::utf8_to_cp437(authoring::cp437_glyphs_to_utf8(bytes), "fuzz") == bytes,
              "code page 437 glyphs to UTF-8 and back changed the text");
  authoring::ArticleOptions stored;
  stored.keep_long_lines = true;
  fuzz::check(
      authoring::article_from_markup(authoring::markup_from_article(bytes), "fuzz", stored).text ==
          bytes,
      "an article to markup and back changed");

  // UTF-8 source: refused in words, or converted so that it comes back.
  try {
    const std::string text = authoring::utf8_to_cp437(input, "fuzz");
    fuzz::check(authoring::utf8_to_cp437(authoring::cp437_to_utf8(text), "fuzz") == text,
                "a converted text does not come back");
  } catch (const authoring::TextError&) {
  }
  authoring::ArticleOptions options;
  if (size > 0) {
    options.reflow_width = (data[0] & 3) == 1 ? 40 : (data[0] & 3) == 2 ? 74 : 0;
    options.repeat_color = (data[0] & 4) != 0;
    options.keep_long_lines = (data[0] & 8) != 0;
  }
  const authoring::Article read = authoring::read_article_markup(input, "fuzz", options);
  try {
    const authoring::Article article = authoring::article_from_markup(input, "fuzz", options);
    fuzz::check(read.errors.empty() && read.text == article.text,
                "the two ways of reading an article disagree");
    fuzz::check(article.text.find('\0') == std::string::npos, "an article holds a 0 byte");
    const std::string markup = authoring::markup_from_article(article.text);
    fuzz::check(authoring::article_from_markup(markup, "fuzz", stored).text == article.text,
                "a converted article does not come back");
  } catch (const authoring::TextError&) {
    fuzz::check(!read.errors.empty(), "an error that the tolerant reading does not list");
  }
  return 0;
}
