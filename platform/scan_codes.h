// Scan codes of the extended keys the viewer and the backends name: the
// second byte the BIOS buffer holds after a 0.
#pragma once

#include <cstdint>
#include <string_view>

namespace pc::scan {

constexpr std::uint8_t kShiftTab = 0x0F;
constexpr std::uint8_t kF1 = 0x3B;  // F1 to F10 follow in order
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
