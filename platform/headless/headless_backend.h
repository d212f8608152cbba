// The headless runner: a virtual clock that moves only as the script says or
// as the program waits, so every run with the same inputs gives the same bytes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/backend.h"
#include "platform/headless/script.h"
#include "platform/options.h"

namespace pc::headless {

class HeadlessBackend final : public Backend {
 public:
  HeadlessBackend(Script script, FailGraphics fail_graphics);

  bool open_display(DisplayMode mode) override;
  void close_display() override {}
  void present(bool) override {}
  std::uint64_t now() override { return clock_; }
  void wait(WaitReason reason, std::uint64_t deadline) override;
  void poll_input() override {}
  void delay_ms(unsigned milliseconds) override;

 private:
  void advance_to(std::uint64_t cycle);
  void next_tick(std::uint64_t deadline);
  // Runs one command; true when it gave the program something to do.
  bool run(const Command& command);

  Script script_;
  FailGraphics fail_graphics_;
  std::size_t next_command_ = 0;
  std::uint64_t ticks_left_ = 0;
  std::uint64_t clock_ = 0;
  std::uint64_t delayed_ms_ = 0;  // all delays, so that rounding never drifts
  std::uint64_t idle_ticks_after_script_ = 0;
};

}  // namespace pc::headless
