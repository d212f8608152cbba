// The VGA DAC behind ports 3C8h (write index) and 3C9h (data).
#include "platform/dac.h"

namespace pc {

namespace {
constexpr std::uint8_t kSixBits = 0x3F;
}

void Dac::write_index(std::uint8_t index) {
  index_ = index;
  component_ = 0;
}

void Dac::write_data(std::uint8_t value) {
  pending_[component_] = value & kSixBits;
  if (++component_ < 3) return;
  // The entry changes only when its third intensity arrives: never half a colour.
  entries_[index_] = Rgb6{pending_[0], pending_[1], pending_[2]};
  component_ = 0;
  ++index_;  // wraps from 255 to 0 as the hardware does
  ++generation_;
}

void Dac::set(int index, int r, int g, int b) {
  entries_[static_cast<std::size_t>(index & 0xFF)] =
      Rgb6{static_cast<std::uint8_t>(r & kSixBits), static_cast<std::uint8_t>(g & kSixBits),
           static_cast<std::uint8_t>(b & kSixBits)};
  ++generation_;
}

void Dac::reset() {
  entries_.fill(Rgb6{0, 0, 0});
  index_ = 0;
  component_ = 0;
  ++generation_;
}

Dac& dac() {
  static Dac instance;
  return instance;
}

}  // namespace pc
