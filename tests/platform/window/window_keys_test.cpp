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
        KeyCase{"F11", SDLK_F11, 0, Kind::bytes, {0, 0x85}},
        // Ctrl with a letter types no text, so the key itself gives the control byte.
        KeyCase{"CtrlA", SDLK_a, KMOD_LCTRL, Kind::bytes, {1}},
        KeyCase{"CtrlC", SDLK_c, KMOD_RCTRL, Kind::bytes, {3}},
        KeyCase{"CtrlZ", SDLK_z, KMOD_LCTRL, Kind::bytes, {26}},
        // Num Lock off: the keypad is the cursor block; on, its digits come as text.
        KeyCase{"Keypad8NoNumLock", SDLK_KP_8, 0, Kind::bytes, {0, 0x48}},
        KeyCase{"Keypad3NoNumLock", SDLK_KP_3, 0, Kind::bytes, {0, 0x51}},
        KeyCase{"KeypadPeriodNoNumLock", SDLK_KP_PERIOD, 0, Kind::bytes, {0, 0x53}},
        KeyCase{"Keypad8NumLock", SDLK_KP_8, kNum, Kind::none, {}},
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

}  // namespace
