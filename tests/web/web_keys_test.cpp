/*
 * Checks how a browser key name and its modifier bits become the bytes a DOS program would read.
 * Each row of the table goes through translate_key once, and both the kind of action and its bytes
 * must match. The rows cover plain characters, extended keys, the port's own actions and the keys
 * left to the browser.
 */
#include "platform/web/web_keys.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "platform/scan_codes.h"

namespace {

using pc::web::KeyAction;
using pc::web::translate_key;

// One key press and what must come of it. The key is a browser key name or the typed character in
// UTF-8.
struct KeyCase {
  const char* name;
  std::string key;
  unsigned modifiers;
  KeyAction::Kind kind;
  // An extended key is written as two bytes, 0 and then its scan code; a plain character is one
  // byte; a key with no bytes has an empty list.
  std::vector<std::uint8_t> bytes;  // as the keyboard buffer gets them
};
// GoogleTest finds this by the argument's type and prints the case's name in failure messages.
void PrintTo(const KeyCase& c, std::ostream* os) {
  *os << c.name;
}

// Brings an action into the form of KeyCase::bytes. With a count of 2 the leading 0 is supplied
// here and only the second byte comes from the action, so {0, 0x0F} stands for Shift+Tab.
std::vector<std::uint8_t> bytes_of(const KeyAction& action) {
  if (action.count == 2) return {0, action.bytes[1]};
  if (action.count == 1) return {action.bytes[0]};
  return {};
}

class WebKeys : public ::testing::TestWithParam<KeyCase> {};

TEST_P(WebKeys, BecomeWhatTheBiosPutInItsBuffer) {
  const KeyCase& c = GetParam();
  const KeyAction action = translate_key(c.key, c.modifiers);
  // Kind and bytes are compared separately, so a kNone row also requires that no one or two bytes
  // are reported with it.
  EXPECT_EQ(action.kind, c.kind);
  EXPECT_EQ(bytes_of(action), c.bytes);
}

constexpr auto kBytes = KeyAction::Kind::bytes;
constexpr auto kNone = KeyAction::Kind::none;
constexpr unsigned kShift = pc::web::kShift, kCtrl = pc::web::kCtrl, kAlt = pc::web::kAlt,
                   kMeta = pc::web::kMeta;

// Characters arrive as UTF-8 and leave as code page 437: C3 B1, the letter ñ, becomes the single
// byte A4, while the euro sign has no code there and gives nothing. A lone C3 is a lead byte
// without its second byte. Names must be unique and use only letters, digits and underscores,
// since GoogleTest builds test names from them.
INSTANTIATE_TEST_SUITE_P(
    Table, WebKeys,
    ::testing::Values(
        KeyCase{"letter", "s", 0, kBytes, {'s'}}, KeyCase{"capital", "S", kShift, kBytes, {'S'}},
        KeyCase{"enye_in_code_page_437", "\xC3\xB1", 0, kBytes, {0xA4}},
        KeyCase{"inverted_question_mark", "\xC2\xBF", kShift, kBytes, {0xA8}},
        KeyCase{"no_code_page_437_form", "\xE2\x82\xAC", 0, kNone, {}},
        KeyCase{"two_characters_are_no_key", "ab", 0, kNone, {}},
        KeyCase{"malformed_utf8", "\xC3", 0, kNone, {}}, KeyCase{"enter", "Enter", 0, kBytes, {13}},
        KeyCase{"escape", "Escape", 0, kBytes, {27}},
        KeyCase{"backspace", "Backspace", 0, kBytes, {8}}, KeyCase{"space", " ", 0, kBytes, {' '}},
        KeyCase{"tab", "Tab", 0, kBytes, {9}},
        KeyCase{"shift_tab", "Tab", kShift, kBytes, {0, 0x0F}},
        KeyCase{"up", "ArrowUp", 0, kBytes, {0, pc::scan::kUp}},
        KeyCase{"down", "ArrowDown", 0, kBytes, {0, pc::scan::kDown}},
        KeyCase{"page_up", "PageUp", 0, kBytes, {0, pc::scan::kPgUp}},
        KeyCase{"page_down", "PageDown", 0, kBytes, {0, pc::scan::kPgDn}},
        KeyCase{"delete", "Delete", 0, kBytes, {0, pc::scan::kDel}},
        KeyCase{"f1", "F1", 0, kBytes, {0, pc::scan::kF1}},
        KeyCase{"f10_quits", "F10", 0, kBytes, {0, 0x44}},
        KeyCase{"f11_is_the_browsers", "F11", 0, kNone, {}},
        KeyCase{"f12_is_the_browsers", "F12", 0, kNone, {}},
        KeyCase{"f13_is_no_pc_key", "F13", 0, kNone, {}},
        KeyCase{"alt_enter_is_full_screen", "Enter", kAlt, KeyAction::Kind::toggle_fullscreen, {}},
        KeyCase{"question_mark_shows_the_keys", "?", kShift, KeyAction::Kind::show_keys, {}},
        KeyCase{"ctrl_letter_is_the_browsers", "r", kCtrl, kNone, {}},
        KeyCase{"meta_letter_is_the_browsers", "w", kMeta, kNone, {}},
        KeyCase{"alt_letter_is_its_scan_code", "f", kAlt, kBytes, {0, 0x21}},
        KeyCase{"alt_shift_letter", "P", kAlt | kShift, kBytes, {0, 0x19}},
        KeyCase{"alt_digit", "1", kAlt, kBytes, {0, 0x78}},
        KeyCase{"alt_option_character_types_nothing", "\xC6\x92", kAlt, kNone, {}},
        // As on the PC: Shift, Ctrl and Alt have codes of their own.
        KeyCase{"shift_f10_is_no_f10", "F10", kShift, kBytes, {0, 0x5D}},
        KeyCase{"alt_f7", "F7", kAlt, kBytes, {0, 0x6E}},
        KeyCase{"ctrl_left", "ArrowLeft", kCtrl, kBytes, {0, 0x73}},
        KeyCase{"ctrl_page_up", "PageUp", kCtrl, kBytes, {0, 0x84}},
        KeyCase{"shift_down_is_down", "ArrowDown", kShift, kBytes, {0, pc::scan::kDown}},
        // What the PC's read dropped goes to the browser (Alt+Left: back).
        KeyCase{"alt_arrow_is_the_browsers", "ArrowLeft", kAlt, kNone, {}},
        KeyCase{"ctrl_down_is_the_browsers", "ArrowDown", kCtrl, kNone, {}},
        KeyCase{"ctrl_tab_is_the_browsers", "Tab", kCtrl, kNone, {}},
        KeyCase{"shift_f11_is_the_browsers", "F11", kShift, kNone, {}},
        // Port: Ctrl with a function key stays the browser's (Ctrl+F5 reloads).
        KeyCase{"ctrl_f5_is_the_browsers", "F5", kCtrl, kNone, {}},
        KeyCase{"ctrl_enter_is_the_browsers", "Enter", kCtrl, kNone, {}},
        KeyCase{"modifier_alone", "Shift", kShift, kNone, {}},
        KeyCase{"dead_key", "Dead", 0, kNone, {}}, KeyCase{"empty", "", 0, kNone, {}}),
    [](const ::testing::TestParamInfo<KeyCase>& p) { return std::string(p.param.name); });

}  // namespace
