// Scan codes of the extended keys the viewer and the backends name: the
// second byte the BIOS buffer holds after a 0.
#pragma once

#include <cstdint>
#include <string_view>

namespace pc::scan {

constexpr std::uint8_t kTab = 0x0F;
constexpr std::uint8_t kShiftTab = 0x0F;  // Tab's own code, after a 0
constexpr std::uint8_t kF1 = 0x3B;        // F1 to F10 follow in order
// The enhanced keyboard's codes for F11 and F12, which the DOS console never read.
constexpr std::uint8_t kF11 = 0x85;
constexpr std::uint8_t kF12 = 0x86;
constexpr std::uint8_t kHome = 0x47;
constexpr std::uint8_t kUp = 0x48;
constexpr std::uint8_t kPgUp = 0x49;
constexpr std::uint8_t kLeft = 0x4B;
constexpr std::uint8_t kRight = 0x4D;
constexpr std::uint8_t kEnd = 0x4F;
constexpr std::uint8_t kDown = 0x50;
constexpr std::uint8_t kPgDn = 0x51;
constexpr std::uint8_t kIns = 0x52;
constexpr std::uint8_t kDel = 0x53;

// F1 to F10 by number (1 to 10).
constexpr std::uint8_t function_key(int number) {
  return static_cast<std::uint8_t>(kF1 + number - 1);
}

// Shift, Ctrl and Alt, as held with a key.
struct Held {
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
};

// What the BIOS put in its buffer for a key: its character and its scan code.
// A character of 0 makes it an extended key (0, then the scan code); both 0,
// the read gave nothing for it.
struct BiosKey {
  std::uint8_t character = 0;
  std::uint8_t scan_code = 0;
  constexpr bool given() const { return character != 0 || scan_code != 0; }
};

// Tab, F1 to F12 or a key of the cursor block (named by its plain code: kTab,
// function_key(n), kF11, kF12, kHome ... kDel) held with `held`, as the DOS
// console's keyboard read gave it. That read knew the 84-key keyboard's codes;
// the enhanced keyboard's new ones (F11, F12, Ctrl+Up, Alt with the cursor
// keys, Ctrl or Alt with Tab, Ins or Del: every code above 84h) it dropped.
// Port: those give nothing on every backend, as through that read.
constexpr BiosKey held_key(std::uint8_t plain, Held held) {
  constexpr std::uint8_t kShiftF1 = 0x54, kCtrlF1 = 0x5E, kAltF1 = 0x68;
  if (plain == kTab) {
    if (held.alt || held.ctrl) return {};
    return held.shift ? BiosKey{0, kShiftTab} : BiosKey{9, kTab};
  }
  if (plain >= kF1 && plain < kF1 + 10) {
    // Alt is looked at first, then Ctrl, then Shift, as the BIOS did.
    const int n = plain - kF1;
    if (held.alt) return {0, static_cast<std::uint8_t>(kAltF1 + n)};
    if (held.ctrl) return {0, static_cast<std::uint8_t>(kCtrlF1 + n)};
    if (held.shift) return {0, static_cast<std::uint8_t>(kShiftF1 + n)};
    return {0, plain};
  }
  switch (plain) {
    case kHome:
    case kUp:
    case kPgUp:
    case kLeft:
    case kRight:
    case kEnd:
    case kDown:
    case kPgDn:
    case kIns:
    case kDel:
      break;
    default:  // F11, F12 and what is no key of these
      return {};
  }
  if (held.alt) return {};
  // Shift is no part of a cursor key's code.
  if (!held.ctrl) return {0, plain};
  switch (plain) {
    case kLeft:
      return {0, 0x73};
    case kRight:
      return {0, 0x74};
    case kEnd:
      return {0, 0x75};
    case kPgDn:
      return {0, 0x76};
    case kHome:
      return {0, 0x77};
    case kPgUp:
      return {0, 0x84};
    default:  // Up, Down, Ins, Del
      return {};
  }
}

// Alt with a key of the typing block: the BIOS gives 0 and this code, never the
// character. `c` is what the key types, either case, shifted or not, on the US
// keyboard the codes were given for; 0 for a key that has none (space and the
// control keys).
constexpr std::uint8_t alt_scan_code(char32_t c) {
  constexpr std::string_view kRows[] = {"qwertyuiop[]", "asdfghjkl;'`", "\\zxcvbnm,./"};
  constexpr std::uint8_t kRowStart[] = {0x10, 0x1E, 0x2B};
  constexpr std::string_view kShifted = "QWERTYUIOP{}ASDFGHJKL:\"~|ZXCVBNM<>?";
  constexpr std::string_view kUnshifted = "qwertyuiop[]asdfghjkl;'`\\zxcvbnm,./";
  // The digit row has codes of its own, 1 to 9 and 0, minus and equals.
  constexpr std::string_view kDigits = "1234567890-=";
  constexpr std::string_view kDigitsShifted = "!@#$%^&*()_+";
  constexpr std::uint8_t kAltOne = 0x78;
  if (c > 0x7E) return 0;
  const char key = static_cast<char>(c);
  if (const auto at = kDigits.find(key); at != std::string_view::npos)
    return static_cast<std::uint8_t>(kAltOne + at);
  if (const auto at = kDigitsShifted.find(key); at != std::string_view::npos)
    return static_cast<std::uint8_t>(kAltOne + at);
  char plain = key;
  if (const auto at = kShifted.find(key); at != std::string_view::npos) plain = kUnshifted[at];
  for (std::size_t row = 0; row < 3; ++row) {
    if (const auto at = kRows[row].find(plain); at != std::string_view::npos)
      return static_cast<std::uint8_t>(kRowStart[row] + at);
  }
  return 0;
}

}  // namespace pc::scan
