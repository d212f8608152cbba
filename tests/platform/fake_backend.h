// A backend for the device tests: a clock the test moves, and a record of waits.
#pragma once

#include <cstdint>
#include <deque>
#include <utility>
#include <vector>

#include "platform/backend.h"
#include "platform/keyboard.h"
#include "platform/pic.h"
#include "platform/power.h"

namespace pc::testing {

class FakeBackend final : public Backend {
 public:
  struct Wait {
    WaitReason reason;
    std::uint64_t deadline;
  };

  bool open_display(DisplayMode) override { return true; }
  void close_display() override {}
  void present(bool) override {}
  void refresh(std::uint64_t now) override { refreshes.push_back(now); }
  std::uint64_t now() override { return clock; }
  // Each wait takes the next queued event: a key byte arrives, or kSleep (and
  // an empty queue) sleeps to the deadline as an idle machine would.
  static constexpr int kSleep = -1;
  void wait(WaitReason reason, std::uint64_t deadline) override {
    waits.push_back({reason, deadline});
    const int event = on_wait.empty() ? kSleep : on_wait.front();
    if (!on_wait.empty()) on_wait.pop_front();
    if (event != kSleep) {
      push_key(static_cast<std::uint8_t>(event));
    } else if (deadline > clock) {
      clock = deadline;
    }
  }
  void poll_input() override {}
  void delay_ms(unsigned ms) override { clock += ms * kPitHz / 1000; }

  std::uint64_t clock = 0;
  std::vector<Wait> waits;
  std::vector<std::uint64_t> refreshes;
  std::deque<int> on_wait;
};

// Installs a fresh fake backend and puts the machine back to its start.
class MachineTest {
 public:
  MachineTest() {
    set_backend(&backend);
    power_on();
  }
  ~MachineTest() { set_backend(nullptr); }
  MachineTest(const MachineTest&) = delete;
  MachineTest& operator=(const MachineTest&) = delete;

  FakeBackend backend;
};

}  // namespace pc::testing
