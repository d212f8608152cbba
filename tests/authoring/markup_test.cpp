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
      {"the 81st restarts", std::string(90, 'x'), "restarts at 81; only its last 9 are drawn"},
      {"a tab is eight", std::string(67, 'x') + "\t", "line of 75"},
      {"an escape takes no room", "{color ROJO}" + std::string(74, 'x'), nullptr},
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

}  // namespace
}  // namespace authoring
