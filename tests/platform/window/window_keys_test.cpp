#include "platform/window/window_keys.h"

#include <SDL_keyboard.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

using pc::window::KeyAction;
using Kind = KeyAction::Kind;

struct KeyCase {
  const char* name;
  SDL_Keycode key;
  unsigned mod;
  Kind kind;
  std::vector<int> bytes;
};
void PrintTo(const KeyCase& c, std::ostream* os) {
  *os << c.name;
}

class KeyTranslation : public testing::TestWithParam<KeyCase> {};

TEST_P(KeyTranslation, GivesWhatTheBiosGave) {
  const KeyCase& c = GetParam();
  const KeyAction action = pc::window::translate_key(c.key, c.mod);
  ASSERT_EQ(action.kind, c.kind);
  std::vector<int> got(action.bytes, action.bytes + action.count);
  EXPECT_EQ(got, c.bytes);
}

constexpr unsigned kNum = KMOD_NUM;

INSTANTIATE_TEST_SUITE_P(
    Keys, KeyTranslation,
    testing::Values(
        KeyCase{"Enter", SDLK_RETURN, kNum, Kind::bytes, {13}},
        KeyCase{"KeypadEnter", SDLK_KP_ENTER, kNum, Kind::bytes, {13}},
        KeyCase{"CtrlEnter", SDLK_RETURN, KMOD_LCTRL, Kind::bytes, {10}},
        KeyCase{"Esc", SDLK_ESCAPE, 0, Kind::bytes, {27}},
        KeyCase{"Backspace", SDLK_BACKSPACE, 0, Kind::bytes, {8}},
        KeyCase{"CtrlBackspace", SDLK_BACKSPACE, KMOD_RCTRL, Kind::bytes, {127}},
        KeyCase{"Tab", SDLK_TAB, 0, Kind::bytes, {9}},
        KeyCase{"ShiftTab", SDLK_TAB, KMOD_LSHIFT, Kind::bytes, {0, 0x0F}},
        KeyCase{"Up", SDLK_UP, 0, Kind::bytes, {0, 0x48}},
        KeyCase{"Down", SDLK_DOWN, 0, Kind::bytes, {0, 0x50}},
        KeyCase{"Left", SDLK_LEFT, 0, Kind::bytes, {0, 0x4B}},
        KeyCase{"Right", SDLK_RIGHT, 0, Kind::bytes, {0, 0x4D}},
        KeyCase{"PgUp", SDLK_PAGEUP, 0, Kind::bytes, {0, 0x49}},
        KeyCase{"PgDn", SDLK_PAGEDOWN, 0, Kind::bytes, {0, 0x51}},
        KeyCase{"Home", SDLK_HOME, 0, Kind::bytes, {0, 0x47}},
        KeyCase{"End", SDLK_END, 0, Kind::bytes, {0, 0x4F}},
        KeyCase{"Ins", SDLK_INSERT, 0, Kind::bytes, {0, 0x52}},
        KeyCase{"Del", SDLK_DELETE, 0, Kind::bytes, {0, 0x53}},
        KeyCase{"F1", SDLK_F1, 0, Kind::bytes, {0, 0x3B}},
        KeyCase{"F5", SDLK_F5, 0, Kind::bytes, {0, 0x3F}},
        KeyCase{"F10", SDLK_F10, 0, Kind::bytes, {0, 0x44}},
        // As on the PC: Shift, Ctrl and Alt give function keys codes of their own.
        KeyCase{"ShiftF10", SDLK_F10, KMOD_LSHIFT, Kind::bytes, {0, 0x5D}},
        KeyCase{"CtrlF1", SDLK_F1, KMOD_RCTRL, Kind::bytes, {0, 0x5E}},
        KeyCase{"AltF7", SDLK_F7, KMOD_LALT, Kind::bytes, {0, 0x6E}},
        KeyCase{"CtrlAltF10", SDLK_F10, KMOD_LCTRL | KMOD_LALT, Kind::bytes, {0, 0x71}},
        KeyCase{"CtrlLeft", SDLK_LEFT, KMOD_LCTRL, Kind::bytes, {0, 0x73}},
        KeyCase{"CtrlPgUp", SDLK_PAGEUP, KMOD_RCTRL, Kind::bytes, {0, 0x84}},
        KeyCase{"ShiftDownIsDown", SDLK_DOWN, KMOD_LSHIFT, Kind::bytes, {0, 0x50}},
        // The enhanced keyboard's codes the PC's read dropped: nothing, and no text either.
        KeyCase{"F11", SDLK_F11, 0, Kind::bytes, {}},
        KeyCase{"ShiftF11", SDLK_F11, KMOD_LSHIFT, Kind::bytes, {}},
        KeyCase{"CtrlDown", SDLK_DOWN, KMOD_LCTRL, Kind::bytes, {}},
        KeyCase{"AltDown", SDLK_DOWN, KMOD_LALT, Kind::bytes, {}},
        KeyCase{"CtrlDel", SDLK_DELETE, KMOD_LCTRL, Kind::bytes, {}},
        KeyCase{"CtrlTab", SDLK_TAB, KMOD_LCTRL, Kind::bytes, {}},
        // Ctrl with a letter types no text, so the key itself gives the control byte.
        KeyCase{"CtrlA", SDLK_a, KMOD_LCTRL, Kind::bytes, {1}},
        KeyCase{"CtrlC", SDLK_c, KMOD_RCTRL, Kind::bytes, {3}},
        KeyCase{"CtrlZ", SDLK_z, KMOD_LCTRL, Kind::bytes, {26}},
        // Num Lock off: the keypad is the cursor block; on, its digits come as text.
        KeyCase{"Keypad8NoNumLock", SDLK_KP_8, 0, Kind::bytes, {0, 0x48}},
        KeyCase{"Keypad3NoNumLock", SDLK_KP_3, 0, Kind::bytes, {0, 0x51}},
        KeyCase{"KeypadPeriodNoNumLock", SDLK_KP_PERIOD, 0, Kind::bytes, {0, 0x53}},
        KeyCase{"Keypad8NumLock", SDLK_KP_8, kNum, Kind::none, {}},
        // As on the PC: Shift turns Num Lock round; with Ctrl the keypad is the cursor block.
        KeyCase{"ShiftKeypad8NoNumLockIsText", SDLK_KP_8, KMOD_LSHIFT, Kind::none, {}},
        KeyCase{"ShiftKeypad8NumLock", SDLK_KP_8, kNum | KMOD_LSHIFT, Kind::bytes, {0, 0x48}},
        KeyCase{"CtrlKeypad4NumLock", SDLK_KP_4, kNum | KMOD_LCTRL, Kind::bytes, {0, 0x73}},
        KeyCase{"CtrlKeypad1NoNumLock", SDLK_KP_1, KMOD_LCTRL, Kind::bytes, {0, 0x75}},
        // The window's own keys never reach the system.
        KeyCase{"AltEnter", SDLK_RETURN, KMOD_LALT, Kind::toggle_fullscreen, {}},
        KeyCase{"AltKeypadEnter", SDLK_KP_ENTER, KMOD_RALT, Kind::toggle_fullscreen, {}},
        KeyCase{"F12", SDLK_F12, 0, Kind::screenshot, {}},
        KeyCase{"ShiftF12", SDLK_F12, KMOD_LSHIFT, Kind::record, {}},
        KeyCase{"CtrlShiftF12", SDLK_F12, KMOD_LSHIFT | KMOD_LCTRL, Kind::screenshot, {}},
        // Printable keys arrive as text, not here; neither do bare modifiers.
        KeyCase{"LetterS", SDLK_s, 0, Kind::none, {}},
        KeyCase{"Space", SDLK_SPACE, 0, Kind::none, {}},
        KeyCase{"CtrlAltC", SDLK_c, KMOD_LCTRL | KMOD_LALT, Kind::none, {}},
        // Alt with a typing key gives its code once its text says it was no AltGr.
        KeyCase{"AltF", SDLK_f, KMOD_LALT, Kind::alt_code, {0, 0x21}},
        KeyCase{"AltZero", SDLK_0, KMOD_RALT, Kind::alt_code, {0, 0x81}},
        KeyCase{"AltSlash", SDLK_SLASH, KMOD_LALT, Kind::alt_code, {0, 0x35}},
        KeyCase{"AltSpaceIsText", SDLK_SPACE, KMOD_LALT, Kind::none, {}},
        KeyCase{"ShiftAlone", SDLK_LSHIFT, KMOD_LSHIFT, Kind::none, {}}),
    [](const testing::TestParamInfo<KeyCase>& p) { return std::string(p.param.name); });

struct TextCase {
  const char* name;
  std::string utf8;
  std::vector<int> bytes;
};
void PrintTo(const TextCase& c, std::ostream* os) {
  *os << c.name;
}

class TextTranslation : public testing::TestWithParam<TextCase> {};

TEST_P(TextTranslation, GivesCodePage437) {
  const TextCase& c = GetParam();
  const auto out = pc::window::text_to_cp437(c.utf8);
  EXPECT_EQ(std::vector<int>(out.begin(), out.end()), c.bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Text, TextTranslation,
    testing::Values(TextCase{"Ascii", "sS f>", {'s', 'S', ' ', 'f', '>'}},
                    TextCase{"Spanish",
                             "ñáéíóú¿¡üÑ",
                             {0xA4, 0xA0, 0x82, 0xA1, 0xA2, 0xA3, 0xA8, 0xAD, 0x81, 0xA5}},
                    TextCase{"LineDrawingAndGreek", "░ß°", {0xB0, 0xE1, 0xF8}},
                    TextCase{"NoCp437FormDropped", "a€b日😀c", {'a', 'b', 'c'}},
                    TextCase{"ControlsDropped",
                             std::string("\x01\x7F"
                                         "x\r",
                                         4),
                             {'x'}},
                    TextCase{"TruncatedSequence", "\xC3", {}},
                    TextCase{"BadContinuationKeepsNext", "\xC3(", {'('}},
                    TextCase{"OverlongNul", "\xC0\x80z", {'z'}},
                    TextCase{"Surrogate", "\xED\xA0\x80y", {'y'}}, TextCase{"Empty", "", {}}),
    [](const testing::TestParamInfo<TextCase>& p) { return std::string(p.param.name); });

// What SDL reports, in order: a key pressed, the text it typed, or the end of
// the batch (another event, or none waiting).
struct Step {
  enum { press, text, settle } what;
  SDL_Keycode key = 0;
  unsigned mod = 0;
  std::string utf8;
};
Step press(SDL_Keycode key, unsigned mod = 0) {
  return {Step::press, key, mod, {}};
}
Step typed(std::string utf8) {
  return {Step::text, 0, 0, std::move(utf8)};
}
const Step kSettle{Step::settle, 0, 0, {}};

struct EventsCase {
  const char* name;
  std::vector<Step> steps;
  std::vector<int> bytes;  // as the keyboard buffer gets them
};
void PrintTo(const EventsCase& c, std::ostream* os) {
  *os << c.name;
}

class KeyEventsTest : public testing::TestWithParam<EventsCase> {};

TEST_P(KeyEventsTest, TypeEachKeyOnce) {
  pc::window::KeyEvents events;
  for (const Step& s : GetParam().steps) {
    if (s.what == Step::press) {
      events.press(s.key, s.mod);
    } else if (s.what == Step::text) {
      events.text(s.utf8);
    } else {
      events.settle();
    }
  }
  events.settle();
  const std::vector<std::uint8_t> got = events.take();
  EXPECT_EQ(std::vector<int>(got.begin(), got.end()), GetParam().bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Events, KeyEventsTest,
    testing::Values(
        EventsCase{"LetterIsItsText", {press(SDLK_s), typed("s")}, {'s'}},
        // As on the PC: Alt with a key gives 0 and the key's code, never its character.
        EventsCase{"AltLetter", {press(SDLK_f, KMOD_LALT), typed("f")}, {0, 0x21}},
        EventsCase{"RightAltLetter", {press(SDLK_p, KMOD_RALT), typed("p")}, {0, 0x19}},
        EventsCase{
            "AltCapsLockLetter", {press(SDLK_s, KMOD_LALT | KMOD_CAPS), typed("S")}, {0, 0x1F}},
        EventsCase{
            "AltShiftDigit", {press(SDLK_1, KMOD_LALT | KMOD_LSHIFT), typed("!")}, {0, 0x78}},
        EventsCase{"AltComma", {press(SDLK_COMMA, KMOD_LALT), typed(",")}, {0, 0x33}},
        EventsCase{"AltLetterWithoutText", {press(SDLK_n, KMOD_LALT)}, {0, 0x31}},
        EventsCase{"AltLetterThenAnother",
                   {press(SDLK_a, KMOD_LALT), press(SDLK_b, KMOD_LALT), typed("b")},
                   {0, 0x1E, 0, 0x30}},
        // AltGr, which some layouts report as the right Alt, types a character of its own.
        EventsCase{"AltGrTypesItsCharacter", {press(SDLK_2, KMOD_RALT), typed("@")}, {'@'}},
        EventsCase{
            "AltGrWithoutCodePage437", {press(SDLK_e, KMOD_RALT), typed("\xE2\x82\xAC")}, {}},
        // The window's own keys and the keys that give bytes type nothing more.
        EventsCase{"CtrlZero", {press(SDLK_0, KMOD_LCTRL), typed("0")}, {}},
        EventsCase{"CtrlKeypadZero", {press(SDLK_KP_0, KMOD_LCTRL | KMOD_NUM), typed("0")}, {}},
        EventsCase{"CtrlMinus", {press(SDLK_MINUS, KMOD_RCTRL), typed("-")}, {}},
        EventsCase{"CtrlShiftEqualsIsPlus",
                   {press(SDLK_EQUALS, KMOD_LCTRL | KMOD_LSHIFT), typed("+")},
                   {}},
        EventsCase{"CtrlKeypadPlus", {press(SDLK_KP_PLUS, KMOD_LCTRL | KMOD_NUM), typed("+")}, {}},
        EventsCase{"CtrlKeypad8Dropped", {press(SDLK_KP_8, KMOD_LCTRL | KMOD_NUM), typed("8")}, {}},
        EventsCase{"ArrowThenLetter", {press(SDLK_UP), press(SDLK_s), typed("s")}, {0, 0x48, 's'}},
        // Text that comes in a later batch (an input method's) is typed.
        EventsCase{
            "TextOfALaterBatch", {press(SDLK_0, KMOD_LCTRL), kSettle, typed("\xC3\xB1")}, {0xA4}},
        EventsCase{"KeypadDigitWithNumLock", {press(SDLK_KP_8, KMOD_NUM), typed("8")}, {'8'}}),
    [](const testing::TestParamInfo<EventsCase>& p) { return std::string(p.param.name); });

}  // namespace
