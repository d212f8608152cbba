// The one backend the machine runs on.
#include "platform/backend.h"

namespace pc {

namespace {

// Until one is set (device tests of the system), a machine with no display
// whose clock moves only when it waits, to the deadline it is given.
class BareBackend final : public Backend {
 public:
  bool open_display(DisplayMode) override { return false; }
  void close_display() override {}
  void present(bool) override {}
  std::uint64_t now() override { return clock_; }
  void wait(WaitReason, std::uint64_t deadline) override {
    clock_ = deadline > clock_ ? deadline : clock_ + kCyclesPerTick;
  }
  void poll_input() override {}
  void delay_ms(unsigned milliseconds) override { clock_ += milliseconds * kPitHz / 1000; }

 private:
  std::uint64_t clock_ = 0;
};

BareBackend bare;
Backend* current = nullptr;

}  // namespace

Backend& backend() {
  return current ? *current : bare;
}

void set_backend(Backend* b) {
  current = b;
}

bool have_backend() {
  return current != nullptr;
}

}  // namespace pc
