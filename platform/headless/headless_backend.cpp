/*
 * Drives the program from a parsed script in virtual time, with no screen or keyboard. Each call
 * to wait() takes commands in order until one lets the program go on: a key command returns at
 * once, a tick count lets waits through, and captures are written on the way to the next command.
 * Elapsed time passes through advance_to(), which keeps video and audio in step with the clock.
 */
#include "platform/headless/headless_backend.h"

#include <cstdio>
#include <fstream>
#include <string>
#include <utility>

#include "i18n/translate.h"
#include "platform/audio/audio.h"
#include "platform/dos.h"
#include "platform/headless/headless_video.h"
#include "platform/keyboard.h"
#include "platform/png_writer.h"
#include "platform/screen_picture.h"
#include "platform/state.h"

namespace pc::headless {

namespace {

// Once the script is used up, a program that never waits for a key again is
// stopped after this many ticks (about 16 hours) instead of running forever.
constexpr std::uint64_t kIdleTicksAfterScript = 1u << 20;

[[noreturn]] void script_failure(const Script& script, const Command& command,
                                 const std::string& message) {
  std::fprintf(stderr, "quirvan: %s:%d: %s\n", script.name.c_str(), command.line, message.c_str());
  dos_exit(2);
}

}  // namespace

HeadlessBackend::HeadlessBackend(Script script, FailGraphics fail_graphics)
    : script_(std::move(script)), fail_graphics_(fail_graphics) {}

bool HeadlessBackend::open_display(DisplayMode mode) {
  if (fail_graphics_ == FailGraphics::all) return false;
  if (fail_graphics_ == FailGraphics::vga256 && mode == DisplayMode::vga256) return false;
  return true;
}

void HeadlessBackend::advance_to(std::uint64_t cycle) {
  if (cycle <= clock_) return;
  // The video goes first because it records what the screen has shown since the old time.
  video_clock_moves(clock_, cycle);
  clock_ = cycle;
  audio::advance_to(clock_ * audio::kSampleRate / kPitHz);
}

// The clock always moves on to a tick, even when the caller's deadline has passed.
void HeadlessBackend::next_tick(std::uint64_t deadline) {
  // On a boundary the division still yields the next one, so a wait with a past deadline cannot
  // leave time standing still.
  const std::uint64_t boundary = (clock_ / kCyclesPerTick + 1) * kCyclesPerTick;
  advance_to(deadline > clock_ ? deadline : boundary);
}

void HeadlessBackend::delay_ms(unsigned milliseconds) {
  // Moves by the difference of two rounded totals. At 1500 Hz, say, three delays of 1 ms move 1, 2
  // and 1 cycles, where rounding each alone would give 3 in all.
  const std::uint64_t before = delayed_ms_ * kPitHz / 1000;
  delayed_ms_ += milliseconds;
  advance_to(clock_ + (delayed_ms_ * kPitHz / 1000 - before));
}

bool HeadlessBackend::run(const Command& command) {
  std::string error;
  switch (command.kind) {
    case Command::Kind::key:
      for (const std::uint8_t byte : command.bytes) push_key(byte);
      return true;
    case Command::Kind::ticks:
      // False sends wait() round its loop again, where the count is spent: 3 covers this wait and
      // the next two, 0 goes straight to the next command.
      ticks_left_ = command.count;
      return false;
    case Command::Kind::shot: {
      ScreenPicture picture;
      picture_of_screen(picture, clock_);
      if (!write_png(command.path, picture, error)) script_failure(script_, command, error);
      return false;
    }
    case Command::Kind::state: {
      std::ofstream out(command.path, std::ios::binary | std::ios::trunc);
      out << machine_state().dump() << '\n';
      // Closing before the test brings out errors that appear only when buffered output is
      // flushed.
      out.close();
      if (!out)
        script_failure(script_, command, i18n::format(_("cannot write %s"), command.path.c_str()));
      return false;
    }
  }
  return false;
}

void HeadlessBackend::wait(WaitReason reason, std::uint64_t deadline) {
  for (;;) {
    if (ticks_left_ > 0) {
      --ticks_left_;
      next_tick(deadline);
      return;
    }
    if (next_command_ >= script_.commands.size()) break;
    if (run(script_.commands[next_command_++])) return;
  }
  // Waiting for a key with no commands left is the normal end, hence status 0.
  if (reason == WaitReason::key) dos_exit(0);
  if (++idle_ticks_after_script_ > kIdleTicksAfterScript) {
    std::fprintf(stderr,
                 _("quirvan: %s: the script is used up and the program never waits for a key\n"),
                 script_.name.c_str());
    dos_exit(2);
  }
  next_tick(deadline);
}

}  // namespace pc::headless
