// The codes the PC's keyboard read gave with Shift, Ctrl and Alt, which every
// backend takes from one table.
#include "platform/scan_codes.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

using pc::scan::BiosKey;
using pc::scan::Held;
using pc::scan::held_key;

// The three flags are Shift, Ctrl and Alt, in that order; the combined cases in the table below
// spell them out the same way.
constexpr Held kPlain{};
constexpr Held kShift{true, false, false};
constexpr Held kCtrl{false, true, false};
constexpr Held kAlt{false, false, true};

// One row of the table: a key's plain code, what is held with it, and the pair expected back. An
// empty key means character 0 and scan code 0.
struct HeldCase {
  const char* name;
  std::uint8_t plain;
  Held held;
  BiosKey key;  // {} for a combination the read dropped
};
// GoogleTest finds this by the argument's type and uses it to print the parameter, so a failure
// shows the row's name and not its raw bytes.
void PrintTo(const HeldCase& c, std::ostream* os) {
  *os << c.name;
}

class HeldKeys : public testing::TestWithParam<HeldCase> {};

// Runs once for each row. Both halves are compared, since Tab and Shift+Tab share scan code 0Fh
// and differ only in the character.
TEST_P(HeldKeys, GiveTheCodesOfThe84KeyKeyboard) {
  const HeldCase& c = GetParam();
  const BiosKey got = held_key(c.plain, c.held);
  EXPECT_EQ(got.character, c.key.character);
  EXPECT_EQ(got.scan_code, c.key.scan_code);
}

// Function keys run in blocks of ten: from 54h with Shift, 5Eh with Ctrl and 68h with Alt. A key's
// code is the start plus its number less one, so Alt+F7 is 68h + 6 = 6Eh, which is also the ASCII
// code of n. Ctrl+Shift+F2 gives 5Fh from the Ctrl block, and Ctrl+Alt+F3 gives 6Ah from the Alt
// block. The function at the end turns each row's name into the test's name, so names must be
// unique and use only letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Table, HeldKeys,
    testing::Values(
        HeldCase{"F1", pc::scan::function_key(1), kPlain, {0, 0x3B}},
        HeldCase{"ShiftF1", pc::scan::function_key(1), kShift, {0, 0x54}},
        HeldCase{"ShiftF10", pc::scan::function_key(10), kShift, {0, 0x5D}},
        HeldCase{"CtrlF1", pc::scan::function_key(1), kCtrl, {0, 0x5E}},
        HeldCase{"CtrlF10", pc::scan::function_key(10), kCtrl, {0, 0x67}},
        HeldCase{"AltF1", pc::scan::function_key(1), kAlt, {0, 0x68}},
        HeldCase{"AltF7IsTheLetterN", pc::scan::function_key(7), kAlt, {0, 0x6E}},
        HeldCase{"AltF10", pc::scan::function_key(10), kAlt, {0, 0x71}},
        // The BIOS looks at Alt first, then Ctrl, then Shift.
        HeldCase{"CtrlShiftF2", pc::scan::function_key(2), {true, true, false}, {0, 0x5F}},
        HeldCase{"CtrlAltF3", pc::scan::function_key(3), {false, true, true}, {0, 0x6A}},
        HeldCase{"CtrlLeft", pc::scan::kLeft, kCtrl, {0, 0x73}},
        HeldCase{"CtrlRight", pc::scan::kRight, kCtrl, {0, 0x74}},
        HeldCase{"CtrlEnd", pc::scan::kEnd, kCtrl, {0, 0x75}},
        HeldCase{"CtrlPgDn", pc::scan::kPgDn, kCtrl, {0, 0x76}},
        HeldCase{"CtrlHome", pc::scan::kHome, kCtrl, {0, 0x77}},
        HeldCase{"CtrlPgUp", pc::scan::kPgUp, kCtrl, {0, 0x84}},
        HeldCase{"CtrlShiftLeft", pc::scan::kLeft, {true, true, false}, {0, 0x73}},
        HeldCase{"Down", pc::scan::kDown, kPlain, {0, 0x50}},
        HeldCase{"ShiftDownIsDown", pc::scan::kDown, kShift, {0, 0x50}},
        HeldCase{"ShiftDelIsDel", pc::scan::kDel, kShift, {0, 0x53}},
        HeldCase{"Tab", pc::scan::kTab, kPlain, {9, 0x0F}},
        HeldCase{"ShiftTab", pc::scan::kTab, kShift, {0, 0x0F}},
        // The enhanced keyboard's own codes (above 84h), which the read dropped.
        HeldCase{"F11", pc::scan::kF11, kPlain, {}}, HeldCase{"F12", pc::scan::kF12, kPlain, {}},
        HeldCase{"ShiftF11", pc::scan::kF11, kShift, {}},
        HeldCase{"CtrlUp", pc::scan::kUp, kCtrl, {}},
        HeldCase{"CtrlDown", pc::scan::kDown, kCtrl, {}},
        HeldCase{"CtrlIns", pc::scan::kIns, kCtrl, {}},
        HeldCase{"CtrlDel", pc::scan::kDel, kCtrl, {}},
        HeldCase{"AltDown", pc::scan::kDown, kAlt, {}},
        HeldCase{"AltHome", pc::scan::kHome, kAlt, {}},
        HeldCase{"AltDel", pc::scan::kDel, kAlt, {}},
        HeldCase{"CtrlTab", pc::scan::kTab, kCtrl, {}},
        HeldCase{"AltTab", pc::scan::kTab, kAlt, {}}, HeldCase{"NoSuchKey", 0x1E, kPlain, {}}),
    [](const testing::TestParamInfo<HeldCase>& p) { return std::string(p.param.name); });

}  // namespace
