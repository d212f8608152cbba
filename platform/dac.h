// The VGA DAC: 256 entries of three 6-bit intensities behind ports 3C8h/3C9h.
#pragma once

#include <array>
#include <cstdint>

namespace pc {

struct Rgb6 {
  std::uint8_t r, g, b;
  bool operator==(const Rgb6&) const = default;
};

// A 6-bit intensity spread over 8 bits, the top bits repeated, so 3Fh is full white.
constexpr std::uint8_t to_8_bits(std::uint8_t v) {
  return static_cast<std::uint8_t>((v << 2) | (v >> 4));
}

class Dac {
 public:
  static constexpr std::uint16_t kWriteIndexPort = 0x3C8;
  static constexpr std::uint16_t kDataPort = 0x3C9;

  void write_index(std::uint8_t index);
  void write_data(std::uint8_t value);  // the low six bits are kept; index steps on every third
  void set(int index, int r, int g, int b);  // setrgbpalette's path, same masking
  const Rgb6& entry(int index) const { return entries_[static_cast<std::size_t>(index & 0xFF)]; }
  const std::array<Rgb6, 256>& entries() const { return entries_; }
  std::uint64_t generation() const { return generation_; }
  // True while an entry has been begun but not finished through the data port.
  bool mid_entry() const { return component_ != 0; }
  void reset();

 private:
  std::array<Rgb6, 256> entries_{};
  std::uint8_t index_ = 0;
  int component_ = 0;
  std::uint8_t pending_[3]{};
  std::uint64_t generation_ = 0;
};

Dac& dac();

}  // namespace pc
