#include "authoring/markup.h"

#include <gtest/gtest.h>

#include "authoring/cp437.h"

namespace authoring {
namespace {

TEST(Markup, BecomesTheViewersBytes) {
  struct Case {
    const char* markup;
    std::string bytes;
  };
  const Case cases[] = {
      {"{color ROJO}rojo",
       "\xFE"
       "C195rojo"},
      {"{color NEGROG}{color NEGRO}",
       "\xFE"
       "C193\xFE"
       "C199"},
      {"a{color 7}b",
       "a\xFE"
       "C007b"},
      {"{color 255}x",
       "\xFE"
       "C255x"},
      {"{{llaves}}", "{llaves}"},
      {"\tsangría\n",
       "\tsangr\xA1"
       "a\n"},
      {"", ""},
      // The renderer draws a CR as its glyph, so it is written as one.
      {"fin♪\n♪", "fin\r\n\r"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(article_from_markup(c.markup, "a.txt").text, c.bytes) << c.markup;
    EXPECT_EQ(markup_from_article(c.bytes), c.markup) << c.markup;
  }
  // An editor's CR LF line ends are line ends; a CR elsewhere stays a CR.
  EXPECT_EQ(article_from_markup("uno\r\n{color ROJO}dos\r\ntres\r", "a.txt").text,
            "uno\n\xFE"
            "C195dos\ntres\r");
}

TEST(Markup, OddEscapesComeBackByteForByte) {
  // Escapes markup has no name for are written as their characters.
  const std::string cases[] = {
      "\xFE"
      "c195 lower case",
      "\xFE"
      "C300 outside",
      "\xFE"
      "C 12 blank",
      "\xFE"
      "P not an escape",
      "\xFE"
      "C1",
      "\xFE",
      "\xFE"
      "C19{",
      "}{",
  };
  for (const std::string& bytes : cases) {
    const std::string markup = markup_from_article(bytes);
    EXPECT_EQ(article_from_markup(markup, "a.txt").text, bytes) << markup;
  }
}

TEST(Markup, RefusesWhatItCannotRead) {
  struct Case {
    std::string markup;
    int line, column;
    const char* words;
  };
  const Case cases[] = {
      // Glyphs whose codes the renderer takes as a tab or a line end, and 0.
      {"uno\n○ dos", 2, 1, "U+25CB '○' cannot stand in an article: its code is a tab"},
      {"a◙b", 1, 2, "its code ends the line"},
      {std::string("ab\0cd", 5), 1, 3, "its code ends the text"},
      {"x{colour ROJO}", 1, 2, "unknown markup"},
      {"\n{color PURPURA}", 2, 1, "unknown colour 'PURPURA'"},
      {"{color 256}", 1, 1, "unknown colour"},
      {"{color }", 1, 1, "unknown colour"},
      {"a}b", 1, 2, "lone '}'"},
      {"ab{color ROJO\n}", 1, 3, "without its '}'"},
      {"precio: 5€", 1, 10, "U+20AC"},
      // The window would show only what follows the 81st character.
      {"ok\n" + std::string(90, 'x'), 2, 81, "restarts at 81; only its last 9 are drawn"},
      {std::string(73, 'x') + "\t", 1, 74, "line of 81 characters"},
      {"\xEF\xBB\xBFuno\ndos \xF1o", 2, 5, "looks like Latin-1"},
  };
  for (const Case& c : cases) {
    try {
      article_from_markup(c.markup, "nota.txt");
      ADD_FAILURE() << c.markup << ": no error";
    } catch (const TextError& e) {
      EXPECT_EQ(e.line(), c.line) << c.markup;
      EXPECT_EQ(e.column(), c.column) << c.markup;
      EXPECT_NE(std::string(e.what()).find(c.words), std::string::npos) << e.what();
    }
  }
}

TEST(Markup, WarnsAboutLinesTheWindowCannotShow) {
  struct Case {
    const char* name;
    std::string markup;
    const char* warning;  // nullptr: none
  };
  const Case cases[] = {
      {"74 characters fit", std::string(74, 'x'), nullptr},
      {"75 run over the frame", "ok\n" + std::string(75, 'x'), "nota.txt:2: line of 75"},
      {"a tab is eight", std::string(67, 'x') + "\t", "line of 75"},
      {"an escape takes no room", "{color ROJO}" + std::string(74, 'x'), nullptr},
      // The byte after an escape is always one glyph, a tab too.
      {"a tab after an escape is one glyph", "{color ROJO}\t" + std::string(73, 'x'),
       "nota.txt:1: a tab right after a colour escape is drawn as the glyph ○"},
      {"a tab before an escape is eight", "\t{color ROJO}" + std::string(67, 'x'), "line of 75"},
      {"escape before a line end", "{color ROJO}\nx", "drawn as a glyph"},
      {"escape at the end", "x{color ROJO}", "needs a character after it"},
  };
  for (const Case& c : cases) {
    const Article a = article_from_markup(c.markup, "nota.txt");
    if (c.warning == nullptr) {
      EXPECT_TRUE(a.warnings.empty()) << c.name << ": " << a.warnings.front();
    } else {
      ASSERT_EQ(a.warnings.size(), 1u) << c.name;
      EXPECT_NE(a.warnings[0].find(c.warning), std::string::npos)
          << c.name << ": " << a.warnings[0];
    }
  }
}

TEST(Markup, ListsEveryMistakeInOneRead) {
  const Article a = read_article_markup(
      "uno €\n{negrita} y {color FUCSIA}\n" + std::string(85, 'x') + "\nfin}", "nota.txt");
  std::vector<std::string> where;
  for (const TextError& e : a.errors) {
    where.push_back(std::to_string(e.line()) + ":" + std::to_string(e.column()));
  }
  EXPECT_EQ(where, (std::vector<std::string>{"1:5", "2:1", "2:13", "3:81", "4:4"}));
  EXPECT_EQ(a.text.substr(0, 4), "uno ");  // what could be read is kept
}

TEST(Markup, SkipsAByteOrderMarkAndHintsAtLatin1) {
  EXPECT_EQ(article_from_markup("\xEF\xBB\xBFhola", "a.txt").text, "hola");
  const Article latin1 = read_article_markup("ni\xF1o y \xE1rbol\n", "a.txt");
  ASSERT_EQ(latin1.errors.size(), 1u);  // one error for the file, not one a byte
  EXPECT_NE(std::string(latin1.errors[0].what()).find("a.txt:1:3: malformed UTF-8 (2 bytes"),
            std::string::npos)
      << latin1.errors[0].what();
  EXPECT_NE(std::string(latin1.errors[0].what()).find("save it as UTF-8"), std::string::npos);
  // Saved as "Unicode": one error naming it, not one for each 0 byte.
  for (const std::string& utf16 :
       {std::string("\xFF\xFEh\0o\0\n\0", 8), std::string("\xFE\xFF\0h\0o\0\n", 8)}) {
    const Article a = read_article_markup(utf16, "a.txt");
    ASSERT_EQ(a.errors.size(), 1u);
    EXPECT_NE(std::string(a.errors[0].what()).find("a.txt:1:1: the file is UTF-16"),
              std::string::npos)
        << a.errors[0].what();
  }
}

// Every line and column named is the file's own, whatever could not be read
// in it or however the manifest reflows it.
TEST(Markup, PositionsAreTheFilesOwn) {
  // A line of 90 whose 81st character is at column 81, with unreadable ones before it.
  const std::string tail(80, 'x');
  struct Case {
    const char* name;
    std::string markup;
  };
  const Case cases[] = {
      {"Latin-1", "ni\xF1o \xE1rbol" + tail},
      {"no code page 437 form", "ni€o €rbol" + tail},
      {"braces", "ni}o {rbol" + tail},
  };
  for (const Case& c : cases) {
    const Article a = read_article_markup(c.markup, "a.txt");
    ASSERT_EQ(a.errors.size(), c.name == std::string("Latin-1") ? 2u : 3u) << c.name;
    const TextError& wide = a.errors.back();
    EXPECT_EQ(wide.line(), 1) << c.name;
    EXPECT_EQ(wide.column(), 81) << c.name;
    EXPECT_NE(std::string(wide.what()).find("line of 90 characters"), std::string::npos)
        << c.name << ": " << wide.what();
  }

  // Reflowed, a colour's lines are those of the file: where it was set, and
  // from the first to the last line it is lost on.
  const std::string prose =
      "uno\n"
      "{color AZUL}dos tres\n"
      "cuatro cinco\n"
      "seis\n"
      "\n"
      "siete ocho nueve diez once\n"
      "doce\n";
  const Article reflowed = read_article_markup(prose, "a.txt", {20, false});
  ASSERT_EQ(reflowed.warnings.size(), 1u);
  EXPECT_NE(reflowed.warnings[0].find("a.txt:3: the colour AZUL set on line 2 colours lines 3 to "
                                      "7 only while line 2 is in the window"),
            std::string::npos)
      << reflowed.warnings[0] << "\n"
      << markup_from_article(reflowed.text);
}

std::vector<std::string> words_of(const std::string& text) {
  std::vector<std::string> words;
  std::string word;
  for (char c : text + " ") {
    if (c == ' ' || c == '\n' || c == '\t') {
      if (!word.empty()) words.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  return words;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(text.substr(start, end - start));
  }
  lines.push_back(text.substr(start));
  return lines;
}

TEST(Markup, ReflowFillsParagraphsAndKeepsEveryWord) {
  std::string prose;
  for (int k = 0; k < 60; ++k) prose += "palabra" + std::to_string(k) + (k % 7 == 6 ? "\n" : " ");
  const std::string markup = "{color AZUL}Título\n\n" + prose +
                             "\n\n  código    que   no se toca\n\ttabla\t1\n\n" +
                             std::string(90, 'y') + " corto\nfin {color ROJO} rojo";
  const ArticleOptions fill{40, false};
  const Article a = read_article_markup(markup, "a.txt", fill);
  ASSERT_EQ(a.errors.size(), 1u);  // the word of 90 cannot be broken
  EXPECT_EQ(a.errors[0].line(), 16);
  const std::string back = markup_from_article(a.text);
  EXPECT_EQ(words_of(back), words_of(markup));
  const auto lines = lines_of(back);
  EXPECT_EQ(lines[0], "{color AZUL}Título");
  EXPECT_EQ(lines[1], "");
  for (std::size_t k = 2; k < 6; ++k) {
    EXPECT_LE(lines[k].size(), 40u) << lines[k];
    EXPECT_GT(lines[k].size() + lines[k + 1].find(' '), 40u) << "line " << k << " could hold more";
  }
  // Lines that start with a blank and blank lines stay as they are.
  EXPECT_NE(back.find("\n\n  código    que   no se toca\n\ttabla\t1\n\n"), std::string::npos);
  // An escape keeps the character it colours: it never ends up before a line end.
  EXPECT_EQ(lines.back(), "corto fin {color ROJO} rojo");

  // A listing in colour: what starts with a blank after its colour stays too.
  const std::string listing = "Antes:\n{color AZUL}  int x;\n{color AZUL}  x = 1;\ndespués";
  const Article coloured = read_article_markup(listing, "b.txt", fill);
  EXPECT_EQ(markup_from_article(coloured.text), listing);
}

TEST(Markup, ColoursCarriedToLaterLinesAreWarnedOrRepeated) {
  struct Case {
    const char* name;
    std::string markup;
    std::vector<std::string> warnings;  // pieces, one a warning
    std::string repeated;               // the bytes with repeat_color
  };
  const Case cases[] = {
      {"a colour on each line", "{color ROJO}uno\n{color ROJO}dos", {}, ""},
      {"back to the default", "{color ROJO}uno\n{color NEGROG}dos\ntres", {}, ""},
      // 449 is drawn as its low byte, 193: the default colour, nothing to lose.
      {"a number past 255", "■C449uno\ndos", {}, ""},
      {"carried over two lines",
       "x\n{color AZUL}uno\ndos\n\ntres\n{color NEGROG}cuatro",
       {"a.txt:3: the colour AZUL set on line 2 colours lines 3 to 5 only while line 2 is in the "
        "window"},
       "x\n\xFE"
       "C197uno\n\xFE"
       "C197dos\n\n\xFE"
       "C197tres\n\xFE"
       "C193cuatro"},
      {"two runs, a tab kept before the escape",
       "{color ROJO}uno\n\tdos\n{color 7}tres\ncuatro",
       {"a.txt:2: the colour ROJO",
        "a.txt:4: the colour 7 set on line 3 colours line 4 only while line 3 is in the "
        "window; scrolled past it, it is drawn in NEGROG"},
       "\xFE"
       "C195uno\n\t\xFE"
       "C195dos\n\xFE"
       "C007tres\n\xFE"
       "C007cuatro"},
  };
  for (const Case& c : cases) {
    const Article a = article_from_markup(c.markup, "a.txt");
    ASSERT_EQ(a.warnings.size(), c.warnings.size()) << c.name;
    for (std::size_t k = 0; k < c.warnings.size(); ++k) {
      EXPECT_NE(a.warnings[k].find(c.warnings[k]), std::string::npos)
          << c.name << ": " << a.warnings[k];
    }
    const Article r = article_from_markup(c.markup, "a.txt", {0, true});
    EXPECT_TRUE(r.warnings.empty()) << c.name;
    EXPECT_EQ(r.text, c.repeated.empty() ? a.text : c.repeated) << c.name;
  }
}

}  // namespace
}  // namespace authoring
