// Scan codes of the extended keys the viewer and the backends name: the
// second byte the BIOS buffer holds after a 0.
#pragma once

#include <cstdint>

namespace pc::scan {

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

}  // namespace pc::scan
