/*
 * Checks the conversions between UTF-8 and code page 437 by sending bytes out and back, by
 * comparing single characters in both directions and by feeding text that has to be refused. Two
 * decoders share one encoder: one keeps tab, LF and CR as controls, the other draws them as
 * glyphs, and the encoder takes either form back to the same byte.
 */
#include "authoring/cp437.h"

#include <gtest/gtest.h>

namespace authoring {
namespace {

// 0 ends every text of an issue, so no text holds one (see the errors below).
TEST(Cp437, EveryByteButZeroComesBackThroughUtf8) {
  std::string all;
  for (int i = 1; i < 256; ++i) all += static_cast<char>(i);
  EXPECT_EQ(utf8_to_cp437(cp437_to_utf8(all), "all"), all);
  EXPECT_EQ(utf8_to_cp437(cp437_glyphs_to_utf8(all), "all"), all);
}

TEST(Cp437, MapsCharactersBothWays) {
  struct Case {
    const char* utf8;
    unsigned char byte;
  };
  const Case cases[] = {
      {"A", 'A'},  {"\t", 0x09},     {"\n", 0x0A}, {"\r", 0x0D}, {"☺", 0x01},
      {"♫", 0x0E}, {"⌂", 0x7F},      {"Ç", 0x80},  {"ñ", 0xA4},  {"Ñ", 0xA5},
      {"¿", 0xA8}, {"¡", 0xAD},      {"░", 0xB0},  {"╬", 0xCE},  {"ß", 0xE1},
      {"■", 0xFE}, {"\u00A0", 0xFF}, {"€", 0},     {"ä", 0x84},  {"²", 0xFD},
  };
  for (const Case& c : cases) {
    // A byte of 0 marks a character the code page lacks; its refusal is checked with the errors.
    if (c.byte == 0) continue;
    EXPECT_EQ(utf8_to_cp437(c.utf8, "f"), std::string(1, static_cast<char>(c.byte))) << c.utf8;
    EXPECT_EQ(cp437_to_utf8(std::string(1, static_cast<char>(c.byte))), c.utf8) << c.utf8;
  }
  // One way only: the glyph of a control, and look-alikes from other tables.
  EXPECT_EQ(utf8_to_cp437("♪◙", "f"), "\r\n");
  // Texts drawn whole show the controls as glyphs.
  EXPECT_EQ(cp437_glyphs_to_utf8("\t\n\ra\x01"), "○◙♪a☺");
  // Beta shares 0xE1 with ß, and that byte decodes to ß, so it cannot come back.
  EXPECT_EQ(utf8_to_cp437("β", "f"), "\xE1");
  EXPECT_EQ(utf8_to_cp437("μ", "f"), "\xE6");
}

TEST(Cp437, ErrorsNameFileLineAndColumn) {
  struct Case {
    const char* name;
    std::string text;
    int line, column;
    const char* words;
  };
  // Lines and columns count from 1, and columns count characters, not bytes: tab, ñ, tab put the
  // euro sign at column 4 although ñ takes two bytes. The explicit 6 keeps the embedded 0 in the
  // string, and the split literal keeps the 2 from being read as part of the octal escape.
  const Case cases[] = {
      {"euro sign", "abc\nde€f", 2, 3, "U+20AC '€' has no code page 437 form"},
      {"emoji", "\xF0\x9F\x98\x80", 1, 1, "U+1F600"},
      {"lone continuation byte", "ok\x80", 1, 3, "malformed UTF-8"},
      {"cut sequence", "x\xC3", 1, 2, "malformed UTF-8"},
      {"overlong form", "\xC0\x80", 1, 1, "malformed UTF-8"},
      {"surrogate", "\xED\xA0\x80", 1, 1, "malformed UTF-8"},
      {"after a tab", "\tñ\t\xE2\x82\xAC", 1, 4, "U+20AC"},
      {"a 0 character",
       std::string("ok\n1\0"
                   "2",
                   6),
       2, 2, "a 0 character"},
  };
  for (const Case& c : cases) {
    try {
      utf8_to_cp437(c.text, "frases.txt");
      ADD_FAILURE() << c.name << ": no error";
    } catch (const TextError& e) {
      EXPECT_EQ(e.line(), c.line) << c.name;
      EXPECT_EQ(e.column(), c.column) << c.name;
      const std::string what = e.what();
      EXPECT_EQ(what.rfind("frases.txt:" + std::to_string(c.line) + ":", 0), 0u) << what;
      EXPECT_NE(what.find(c.words), std::string::npos) << what;
    }
  }
}

}  // namespace
}  // namespace authoring
