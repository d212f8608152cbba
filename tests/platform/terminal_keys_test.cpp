// A terminal's keys reach the disclaimer as the BIOS gave them.
#include "platform/terminal/terminal_keys.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "platform/console_charset.h"

namespace {

struct KeyCase {
  const char* name;
  std::string sent;
  std::vector<std::uint8_t> bios;
  bool then_timeout = false;  // nothing more came after the bytes
};
void PrintTo(const KeyCase& c, std::ostream* os) {
  *os << c.name;
}

class Decodes : public testing::TestWithParam<KeyCase> {};

TEST_P(Decodes, ToBiosBytes) {
  const KeyCase& c = GetParam();
  pc::terminal::KeyDecoder decoder;
  for (const char b : c.sent) decoder.feed(static_cast<std::uint8_t>(b));
  if (c.then_timeout) decoder.timeout();
  EXPECT_FALSE(decoder.incomplete());
  const std::vector<std::uint8_t> got(decoder.keys().begin(), decoder.keys().end());
  EXPECT_EQ(got, c.bios);
  EXPECT_FALSE(decoder.break_seen());
}

INSTANTIATE_TEST_SUITE_P(
    Keys, Decodes,
    testing::Values(
        KeyCase{"Letter", "s", {'s'}}, KeyCase{"Enter", "\n", {0x0D}},
        KeyCase{"EnterRaw", "\r", {0x0D}}, KeyCase{"Backspace", "\x7f", {0x08}},
        KeyCase{"Up", "\x1b[A", {0, 0x48}}, KeyCase{"DownSs3", "\x1bOB", {0, 0x50}},
        KeyCase{"CtrlRight", "\x1b[1;5C", {0, 0x4D}}, KeyCase{"Del", "\x1b[3~", {0, 0x53}},
        KeyCase{"PgDn", "\x1b[6~", {0, 0x51}}, KeyCase{"Home", "\x1b[H", {0, 0x47}},
        KeyCase{"HomeVt", "\x1b[1~", {0, 0x47}}, KeyCase{"F1", "\x1bOP", {0, 0x3B}},
        KeyCase{"F1Linux", "\x1b[[A", {0, 0x3B}}, KeyCase{"F5", "\x1b[15~", {0, 0x3F}},
        KeyCase{"F10", "\x1b[21~", {0, 0x44}}, KeyCase{"F12", "\x1b[24~", {0, 0x86}},
        KeyCase{"EnyeIsOneByte", "\xc3\xb1", {0xA4}}, KeyCase{"BoxCorner", "\xe2\x95\x94", {0xC9}},
        KeyCase{"NoCp437Form", "\xe2\x82\xac", {}}, KeyCase{"CutShortUtf8", "\xc3s", {'s'}},
        KeyCase{"StrayContinuation", "\xb1s", {'s'}}, KeyCase{"LoneEsc", "\x1b", {0x1B}, true},
        KeyCase{"EscTwice", "\x1b\x1b", {0x1B, 0x1B}, true},
        KeyCase{"AltLetter", "\x1bs", {0, 0x1F}},
        KeyCase{"AltShiftLetter",
                "\x1b"
                "F",
                {0, 0x21}},
        KeyCase{"AltDigit",
                "\x1b"
                "1",
                {0, 0x78}},
        KeyCase{"AltShiftDigit", "\x1b!", {0, 0x78}},
        KeyCase{"AltBracket", "\x1b[", {0, 0x1A}, true}, KeyCase{"AltO", "\x1bO", {0, 0x18}, true},
        KeyCase{"AltEnterIsEnter", "\x1b\r", {0x0D}},
        KeyCase{"AltEnyeIsEnye", "\x1b\xc3\xb1", {0xA4}},
        KeyCase{"UnknownSequence", "\x1b[99~s", {'s'}},
        KeyCase{"TwoArrows", "\x1b[A\x1b[B", {0, 0x48, 0, 0x50}}),
    [](const testing::TestParamInfo<KeyCase>& p) { return std::string(p.param.name); });

TEST(KeyDecoder, WaitsForTheRestOfASequence) {
  pc::terminal::KeyDecoder decoder;
  decoder.feed(0x1B);
  decoder.feed('[');
  EXPECT_TRUE(decoder.incomplete());
  EXPECT_TRUE(decoder.keys().empty());
  decoder.feed('A');
  EXPECT_FALSE(decoder.incomplete());
  EXPECT_EQ(decoder.keys().size(), 2u);
}

TEST(KeyDecoder, CtrlCIsABreakNotAKey) {
  pc::terminal::KeyDecoder decoder;
  decoder.feed(0x03);
  EXPECT_TRUE(decoder.break_seen());
  EXPECT_TRUE(decoder.keys().empty());
}

TEST(KeyDecoder, ASingleByteCharsetsOwnBytes) {
  const auto latin1 = pc::single_byte_upper_half("ISO-8859-1");
  ASSERT_TRUE(latin1.has_value());
  EXPECT_EQ((*latin1)[0xF1 - 0x80], U'ñ');
  pc::terminal::KeyDecoder decoder;
  decoder.set_single_byte_charset(*latin1);
  for (const int b : {0xF1, 0xBF, 0xA4, int{'s'}})
    decoder.feed(static_cast<std::uint8_t>(b));  // ñ ¿ ¤ s
  const std::vector<std::uint8_t> got(decoder.keys().begin(), decoder.keys().end());
  EXPECT_EQ(got, (std::vector<std::uint8_t>{0xA4, 0xA8, 's'}));  // ¤ has no code page 437 form
  // UTF-8, ASCII and charsets of several bytes a character keep the UTF-8 decoding.
  EXPECT_FALSE(pc::single_byte_upper_half("UTF-8").has_value());
  EXPECT_FALSE(pc::single_byte_upper_half("ANSI_X3.4-1968").has_value());
  EXPECT_FALSE(pc::single_byte_upper_half("EUC-JP").has_value());
}

}  // namespace
