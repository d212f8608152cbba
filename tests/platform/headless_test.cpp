// The headless backend's clock and script, driven the way the machine drives it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/dos.h"
#include "platform/headless/headless_backend.h"
#include "platform/keyboard.h"
#include "platform/pic.h"

namespace {

using pc::kCyclesPerTick;
using pc::WaitReason;
using pc::headless::HeadlessBackend;

// A script that does not parse fails the test here but does not stop it, since EXPECT_EQ goes on.
HeadlessBackend backend_for(const std::string& script) {
  auto parsed = pc::headless::parse_script(script, "test");
  EXPECT_EQ(parsed.error, "");
  return HeadlessBackend(std::move(parsed.script), pc::FailGraphics::none);
}

// The result lies strictly after `clock`: 0 gives one tick, and a clock exactly on tick 1 gives
// tick 2, so a wait made with it always has time to pass.
std::uint64_t next_boundary(std::uint64_t clock) {
  return (clock / kCyclesPerTick + 1) * kCyclesPerTick;
}

// "ticks 3" uses up three waits, each moving the clock to its deadline with no key; the key comes
// only at the fourth.
TEST(Headless, TicksLetTheClockRunOneTickPerWait) {
  HeadlessBackend b = backend_for("ticks 3\nkey x\n");
  pc::clear_keyboard();
  for (std::uint64_t tick = 1; tick <= 3; ++tick) {
    b.wait(WaitReason::key, next_boundary(b.now()));
    EXPECT_EQ(b.now(), tick * kCyclesPerTick);
    EXPECT_TRUE(pc::keyboard_empty());
  }
  b.wait(WaitReason::key, next_boundary(b.now()));
  EXPECT_EQ(b.now(), 3 * kCyclesPerTick);  // a key does not move the clock
  EXPECT_FALSE(pc::keyboard_empty());
  pc::clear_keyboard();
}

TEST(Headless, ShotsAndStatesRunAtTheSameWaitAsWhatFollows) {
  const auto dir = std::filesystem::temp_directory_path();
  const std::string shot = (dir / "quirvan_headless_test.png").string();
  const std::string state = (dir / "quirvan_headless_test.json").string();
  HeadlessBackend b = backend_for("shot " + shot + "\nstate " + state + "\nkey 0x41\n");
  pc::clear_keyboard();
  // One wait must run the shot, the state and the key: neither file command may use up a wait of
  // its own, or getch would find no key from the script.
  b.wait(WaitReason::key, next_boundary(b.now()));
  EXPECT_TRUE(std::filesystem::exists(shot));
  EXPECT_TRUE(std::filesystem::exists(state));
  EXPECT_EQ(getch(), 0x41);
  std::filesystem::remove(shot);
  std::filesystem::remove(state);
}

TEST(Headless, FlagWaitsAfterTheScriptJustMoveToTheNextTick) {
  HeadlessBackend b = backend_for("");
  // With the script empty from the start, an interrupt wait must still advance the clock, or a
  // loop waiting for a tick would never end.
  b.wait(WaitReason::interrupt, kCyclesPerTick);
  EXPECT_EQ(b.now(), kCyclesPerTick);
  b.wait(WaitReason::interrupt, kCyclesPerTick);  // a deadline that has passed
  EXPECT_EQ(b.now(), 2 * kCyclesPerTick);
}

TEST(Headless, DelaysMoveTheClockWithoutDrift) {
  HeadlessBackend b = backend_for("");
  // A millisecond is not a whole number of cycles: at the PIT's usual 1193182 Hz it is 1193.182.
  // Dropping the fraction each time would end at 1193000, so the backend has to carry the
  // remainder along.
  for (int i = 0; i < 1000; ++i) b.delay_ms(1);
  EXPECT_EQ(b.now(), pc::kPitHz);
  b.delay_ms(55);
  EXPECT_EQ(b.now(), pc::kPitHz + 55 * pc::kPitHz / 1000);
}

TEST(Headless, FailGraphicsRefusesTheModesAsked) {
  struct Case {
    pc::FailGraphics fail;
    bool vga256, vga16;
  };
  for (const Case& c :
       {Case{pc::FailGraphics::none, true, true}, Case{pc::FailGraphics::vga256, false, true},
        Case{pc::FailGraphics::all, false, false}}) {
    // Both modes are asked of the same backend, so a refused vga256 must leave vga16 able to open,
    // as a fallback needs.
    HeadlessBackend b({}, c.fail);
    EXPECT_EQ(b.open_display(pc::DisplayMode::vga256), c.vga256);
    EXPECT_EQ(b.open_display(pc::DisplayMode::vga16), c.vga16);
  }
}

}  // namespace
