// A terminal's keys reach the disclaimer as the BIOS gave them.
#include "platform/terminal/terminal_keys.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "platform/console_charset.h"

namespace {

// Feeds a key decoder the bytes a terminal sends and checks the bytes the BIOS would have given
// for the same key. A table pairs the two, and one parameterised test runs a fresh decoder over a
// row: the bytes go in one at a time, a timeout follows where the row asks for it, and then the
// keys, the held-back state and the break flag are checked. Separate tests cover what a row cannot
// express: the state halfway through a sequence, Ctrl-C, and a charset other than UTF-8.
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
  // Esc [ may be Alt+[ or the start of an arrow key, so the decoder holds it until another byte or
  // a timeout decides. Without this call the row AltBracket would end with no keys instead of 0,
  // 1Ah.
  if (c.then_timeout) decoder.timeout();
  // A row must end with nothing held back, so one that needs a timeout and does not ask for it
  // fails here.
  EXPECT_FALSE(decoder.incomplete());
  const std::vector<std::uint8_t> got(decoder.keys().begin(), decoder.keys().end());
  EXPECT_EQ(got, c.bios);
  EXPECT_FALSE(decoder.break_seen());
}

// Keys without a character come as two bytes, 0 and a scan code. In "\x1b[21;2~" the 21 is F10 and
// the 2, less 1, leaves the Shift bit: 0, 5Dh. In "\x1b[1;6S" 6 less 1 is Ctrl and Shift together,
// and Ctrl wins: 61h, three after Ctrl+F1's 5Eh. "\x1b" "F" and "\x1b" "1" are split because a hex
// escape takes every hex digit after it. The names become part of the test names, so they must be
// unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Keys, Decodes,
    testing::Values(
        KeyCase{"Letter", "s", {'s'}}, KeyCase{"Enter", "\n", {0x0D}},
        KeyCase{"EnterRaw", "\r", {0x0D}}, KeyCase{"Backspace", "\x7f", {0x08}},
        KeyCase{"Up", "\x1b[A", {0, 0x48}}, KeyCase{"DownSs3", "\x1bOB", {0, 0x50}},
        KeyCase{"Right", "\x1b[C", {0, 0x4D}}, KeyCase{"Del", "\x1b[3~", {0, 0x53}},
        KeyCase{"PgDn", "\x1b[6~", {0, 0x51}}, KeyCase{"Home", "\x1b[H", {0, 0x47}},
        KeyCase{"HomeVt", "\x1b[1~", {0, 0x47}}, KeyCase{"F1", "\x1bOP", {0, 0x3B}},
        KeyCase{"F1Linux", "\x1b[[A", {0, 0x3B}}, KeyCase{"F5", "\x1b[15~", {0, 0x3F}},
        KeyCase{"F10", "\x1b[21~", {0, 0x44}}, KeyCase{"F12", "\x1b[24~", {}},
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
        KeyCase{"TwoArrows", "\x1b[A\x1b[B", {0, 0x48, 0, 0x50}},
        // As on the PC: Shift, Ctrl and Alt have codes of their own, from xterm's
        // modifier parameter (1 and Shift 1, Alt 2, Ctrl 4, Meta 8) ...
        KeyCase{"ShiftF10", "\x1b[21;2~", {0, 0x5D}}, KeyCase{"CtrlF5", "\x1b[15;5~", {0, 0x62}},
        KeyCase{"AltF7", "\x1b[18;3~", {0, 0x6E}}, KeyCase{"MetaF1", "\x1bO1;9P", {0, 0x68}},
        KeyCase{"ShiftF1", "\x1bO1;2P", {0, 0x54}}, KeyCase{"ShiftF1Csi", "\x1b[1;2P", {0, 0x54}},
        KeyCase{"ShiftF1OlderXterm", "\x1bO2P", {0, 0x54}},
        KeyCase{"CtrlShiftF4", "\x1b[1;6S", {0, 0x61}}, KeyCase{"CtrlLeft", "\x1b[1;5D", {0, 0x73}},
        KeyCase{"CtrlRight", "\x1b[1;5C", {0, 0x74}}, KeyCase{"CtrlHome", "\x1b[1;5H", {0, 0x77}},
        KeyCase{"CtrlPgUp", "\x1b[5;5~", {0, 0x84}}, KeyCase{"CtrlPgDn", "\x1b[6;5~", {0, 0x76}},
        KeyCase{"ShiftUpIsUp", "\x1b[1;2A", {0, 0x48}},
        KeyCase{"ShiftDelIsDel", "\x1b[3;2~", {0, 0x53}},
        // ... and rxvt's, with F13 to F20 for Shift with F3 to F10, and Esc for Alt.
        KeyCase{"RxvtShiftF10", "\x1b[34~", {0, 0x5D}},
        KeyCase{"RxvtShiftF3", "\x1b[25~", {0, 0x56}}, KeyCase{"RxvtCtrlF1", "\x1b[11^", {0, 0x5E}},
        KeyCase{"RxvtCtrlShiftF10", "\x1b[34^", {0, 0x67}},
        KeyCase{"RxvtCtrlShiftF1", "\x1b[11@", {0, 0x5E}},
        KeyCase{"RxvtShiftHome", "\x1b[7$", {0, 0x47}},
        KeyCase{"RxvtCtrlEnd", "\x1b[8^", {0, 0x75}}, KeyCase{"RxvtShiftUp", "\x1b[a", {0, 0x48}},
        KeyCase{"RxvtCtrlLeft", "\x1bOd", {0, 0x73}},
        KeyCase{"RxvtAltF1", "\x1b\x1b[11~", {0, 0x68}},
        KeyCase{"RxvtAltF2Ss3", "\x1b\x1bOQ", {0, 0x69}},
        // The enhanced keyboard's codes, which the PC's read dropped: nothing.
        KeyCase{"F11", "\x1b[23~", {}}, KeyCase{"CtrlF11", "\x1b[23;5~", {}},
        KeyCase{"CtrlUp", "\x1b[1;5A", {}}, KeyCase{"CtrlDown", "\x1bOb", {}},
        KeyCase{"AltDown", "\x1b[1;3B", {}}, KeyCase{"RxvtAltUp", "\x1b\x1b[A", {}},
        KeyCase{"CtrlDel", "\x1b[3;5~", {}}, KeyCase{"AltIns", "\x1b[2;3~", {}},
        KeyCase{"ShiftTab", "\x1b[Z", {0, 0x0F}},
        KeyCase{"ThreeParametersAreNoKey", "\x1b[1;5;2As", {'s'}},
        // Esc, then Esc and a key: an Esc, then Alt with the key.
        KeyCase{"EscThenAltLetter", "\x1b\x1bs", {0x1B, 0, 0x1F}},
        KeyCase{"EscThriceAlone", "\x1b\x1b\x1b", {0x1B, 0x1B, 0x1B}, true},
        KeyCase{"EscThenAltBracket", "\x1b\x1b[", {0x1B, 0, 0x1A}, true},
        KeyCase{"EscCutsAHalfSequence", "\x1b[1\x1b[B", {0, 0x50}}),
    [](const testing::TestParamInfo<KeyCase>& p) { return std::string(p.param.name); });

TEST(KeyDecoder, WaitsForTheRestOfASequence) {
  pc::terminal::KeyDecoder decoder;
  decoder.feed(0x1B);
  decoder.feed('[');
  // Two bytes of Up have come: they are held, not passed on as Esc and a bracket, until the A
  // below settles them as 0, 48h.
  EXPECT_TRUE(decoder.incomplete());
  EXPECT_TRUE(decoder.keys().empty());
  decoder.feed('A');
  EXPECT_FALSE(decoder.incomplete());
  EXPECT_EQ(decoder.keys().size(), 2u);
}

// 03h raises the break flag and leaves the keys empty, so a caller has to look at the flag as well
// as at the keys. The table's test checks the other side, that no row raises it.
TEST(KeyDecoder, CtrlCIsABreakNotAKey) {
  pc::terminal::KeyDecoder decoder;
  decoder.feed(0x03);
  EXPECT_TRUE(decoder.break_seen());
  EXPECT_TRUE(decoder.keys().empty());
}

TEST(KeyDecoder, ASingleByteCharsetsOwnBytes) {
  const auto latin1 = pc::single_byte_upper_half("ISO-8859-1");
  ASSERT_TRUE(latin1.has_value());
  // The table starts at byte 80h, so F1h is entry 71h.
  EXPECT_EQ((*latin1)[0xF1 - 0x80], U'ñ');
  pc::terminal::KeyDecoder decoder;
  // Set before the first byte: under the UTF-8 decoding a lone F1h would not be a character.
  decoder.set_single_byte_charset(*latin1);
  // int{'s'} gives the list one element type, which the loop over a braced list needs.
  for (const int b : {0xF1, 0xBF, 0xA4, int{'s'}})
    decoder.feed(static_cast<std::uint8_t>(b));  // ñ ¿ ¤ s
  const std::vector<std::uint8_t> got(decoder.keys().begin(), decoder.keys().end());
  // The A4h expected here is code page 437's ñ, made from F1h. The A4h that was fed is Latin-1's ¤
  // and is dropped.
  EXPECT_EQ(got, (std::vector<std::uint8_t>{0xA4, 0xA8, 's'}));  // ¤ has no code page 437 form
  // UTF-8, ASCII and charsets of several bytes a character keep the UTF-8 decoding.
  EXPECT_FALSE(pc::single_byte_upper_half("UTF-8").has_value());
  // ANSI_X3.4-1968 is the name under which glibc reports plain ASCII.
  EXPECT_FALSE(pc::single_byte_upper_half("ANSI_X3.4-1968").has_value());
  EXPECT_FALSE(pc::single_byte_upper_half("EUC-JP").has_value());
}

}  // namespace
