// A backend for tests and benchmarks that call the system directly: the
// display opens unless told to fail, and the clock never moves.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/backend.h"

namespace support {

class StillBackend final : public pc::Backend {
 public:
  bool open_display(pc::DisplayMode mode) override {
    opened.push_back(mode);
    return !(fail_all || (fail_256 && mode == pc::DisplayMode::vga256));
  }
  void close_display() override {}
  void present(bool) override {}
  std::uint64_t now() override { return 0; }
  void wait(pc::WaitReason, std::uint64_t) override {}
  void poll_input() override {}
  void delay_ms(unsigned) override {}

  bool fail_256 = false;
  bool fail_all = false;
  std::vector<pc::DisplayMode> opened;
};

}  // namespace support
