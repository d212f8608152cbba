#include <gtest/gtest.h>

#include <vector>

#include "platform/backend.h"
#include "platform/bios.h"
#include "platform/dos.h"
#include "platform/keyboard.h"
#include "platform/pic.h"
#include "tests/platform/fake_backend.h"

namespace {

using pc::kCyclesPerTick;

int handler_calls = 0;
void count_tick() {
  ++handler_calls;
}

class Interrupts : public ::testing::Test {
 protected:
  void SetUp() override {
    handler_calls = 0;
    pc::set_bios_tick_count(0);
    setvect(pc::kTimerVector, count_tick);
  }
  pc::testing::MachineTest machine;
};

TEST_F(Interrupts, NoDeliveryWhileTheFlagIsClear) {
  disable();
  machine.backend.clock = 3 * kCyclesPerTick;
  pc::interrupt_point();
  kbhit();
  EXPECT_EQ(handler_calls, 0);
  EXPECT_TRUE(pc::tick_pending());
}

TEST_F(Interrupts, EnableDeliversTheTickThatCameWhileClear) {
  disable();
  machine.backend.clock = kCyclesPerTick;
  pc::interrupt_point();
  enable();
  EXPECT_EQ(handler_calls, 1);
  EXPECT_FALSE(pc::tick_pending());
}

TEST_F(Interrupts, ManyPeriodsMakeOnePendingTick) {
  disable();
  machine.backend.clock = 5 * kCyclesPerTick + 7;
  pc::interrupt_point();
  enable();
  pc::interrupt_point();
  pc::interrupt_point();
  EXPECT_EQ(handler_calls, 1);
  EXPECT_EQ(pc::next_tick_due(), 6 * kCyclesPerTick);
}

TEST_F(Interrupts, EveryPlatformCallIsAnInterruptPoint) {
  machine.backend.clock = kCyclesPerTick;
  dos_rand();
  EXPECT_EQ(handler_calls, 1);
  machine.backend.clock = 2 * kCyclesPerTick;
  outportb(0x3C8, 0);
  EXPECT_EQ(handler_calls, 2);
  machine.backend.clock = 2 * kCyclesPerTick + 100;
  inportb(0x3DA);
  EXPECT_EQ(handler_calls, 2);
}

pc::testing::FakeBackend* slow_clock = nullptr;
int slow_depth = 0, slow_max_depth = 0;
// A handler that runs past the next tick and enables interrupts, as the palette write does.
void slow_handler() {
  ++handler_calls;
  slow_max_depth = std::max(slow_max_depth, ++slow_depth);
  slow_clock->clock += kCyclesPerTick;
  enable();
  --slow_depth;
}

TEST_F(Interrupts, ATickDueInsideTheHandlerWaitsForItsEnd) {
  slow_clock = &machine.backend;
  slow_depth = slow_max_depth = 0;
  setvect(pc::kTimerVector, slow_handler);
  machine.backend.clock = kCyclesPerTick;
  pc::interrupt_point();
  EXPECT_EQ(handler_calls, 1);
  EXPECT_EQ(slow_max_depth, 1);
  EXPECT_TRUE(pc::tick_pending());
  EXPECT_TRUE(pc::interrupts_enabled());
  setvect(pc::kTimerVector, count_tick);  // the interrupt point in setvect delivers it
  EXPECT_EQ(handler_calls, 2);
}

TEST_F(Interrupts, BiosCountAdvancesWithDeliveredTicksAndWrapsAtMidnight) {
  pc::set_bios_tick_count(pc::kTicksPerDay - 1);
  machine.backend.clock = kCyclesPerTick;
  pc::interrupt_point();
  EXPECT_EQ(bios_tick_count(), 0u);
  machine.backend.clock = 2 * kCyclesPerTick;
  EXPECT_EQ(bios_tick_count(), 1u);
}

TEST_F(Interrupts, DefaultVectorIsNotAnInstalledHandler) {
  pc::reset_interrupts();
  EXPECT_FALSE(pc::tick_handler_installed());
  const isr_t bios = getvect(pc::kTimerVector);
  ASSERT_NE(bios, nullptr);
  setvect(pc::kTimerVector, count_tick);
  EXPECT_TRUE(pc::tick_handler_installed());
  setvect(pc::kTimerVector, bios);
  EXPECT_FALSE(pc::tick_handler_installed());
}

TEST_F(Interrupts, WaitForInterruptSleepsToTheNextTickAndDeliversIt) {
  wait_for_interrupt();
  ASSERT_EQ(machine.backend.waits.size(), 1u);
  EXPECT_EQ(machine.backend.waits[0].reason, pc::WaitReason::interrupt);
  EXPECT_EQ(machine.backend.waits[0].deadline, kCyclesPerTick);
  EXPECT_EQ(handler_calls, 1);
  // A tick already due is delivered without sleeping.
  machine.backend.clock = 2 * kCyclesPerTick;
  wait_for_interrupt();
  EXPECT_EQ(machine.backend.waits.size(), 1u);
  EXPECT_EQ(handler_calls, 2);
}

TEST_F(Interrupts, IdlePollSleepsOnlyWhenNoTickCameSinceTheLastPoll) {
  EXPECT_EQ(kbhit(), 0);  // nothing to do: sleeps to the first tick and delivers it
  ASSERT_EQ(machine.backend.waits.size(), 1u);
  EXPECT_EQ(machine.backend.waits[0].reason, pc::WaitReason::key);
  EXPECT_EQ(machine.backend.waits[0].deadline, kCyclesPerTick);
  EXPECT_EQ(handler_calls, 1);
  // A tick delivered during the idle pass: the next poll returns at once so
  // that the pass the tick asked for runs.
  machine.backend.clock = 2 * kCyclesPerTick;
  pc::interrupt_point();
  EXPECT_EQ(kbhit(), 0);
  EXPECT_EQ(machine.backend.waits.size(), 1u);
  EXPECT_EQ(kbhit(), 0);
  EXPECT_EQ(machine.backend.waits.size(), 2u);
  machine.backend.on_wait.push_back('x');
  EXPECT_EQ(kbhit(), 1);
  EXPECT_EQ(kbhit(), 1);  // a waiting key never sleeps
  EXPECT_EQ(machine.backend.waits.size(), 3u);
}

TEST_F(Interrupts, ATickThatCameWithAKeyStillGetsItsIdlePass) {
  EXPECT_EQ(kbhit(), 0);  // sleeps to tick 1: the idle pass for it follows
  ASSERT_EQ(machine.backend.waits.size(), 1u);
  // Tick 2 falls due as a key is waiting: the poll says "key" and delivers it.
  pc::push_key('x');
  machine.backend.clock = 2 * kCyclesPerTick;
  EXPECT_EQ(kbhit(), 1);
  EXPECT_EQ(handler_calls, 2);
  EXPECT_EQ(getch(), 'x');
  // The request tick 2 raised is served by the next pass, not a tick later.
  EXPECT_EQ(kbhit(), 0);
  EXPECT_EQ(machine.backend.waits.size(), 1u);
  EXPECT_EQ(kbhit(), 0);
  EXPECT_EQ(machine.backend.waits.size(), 2u);
}

TEST_F(Interrupts, AKeyReadGetsItsIdlePassAtOnce) {
  EXPECT_EQ(kbhit(), 0);  // sleeps to tick 1
  EXPECT_EQ(kbhit(), 0);  // sleeps to tick 2: no tick came since the last "no key"
  ASSERT_EQ(machine.backend.waits.size(), 2u);
  // A key read with no tick since: what it changed is looked at before any sleep.
  pc::push_key(0x1B);
  EXPECT_EQ(kbhit(), 1);
  EXPECT_EQ(getch(), 0x1B);
  EXPECT_EQ(kbhit(), 0);
  EXPECT_EQ(machine.backend.waits.size(), 2u);
  EXPECT_EQ(handler_calls, 2);
  // Then the idle machine sleeps again.
  EXPECT_EQ(kbhit(), 0);
  EXPECT_EQ(machine.backend.waits.size(), 3u);
}

TEST_F(Interrupts, TheFirstInterruptPointPastTheRefreshShowsTheDrawing) {
  // Drawing between two waits, each library call an interrupt point: none is
  // shown before the refresh the backend asked for, the first one after is.
  pc::set_next_refresh(1000);
  machine.backend.clock = 999;
  pc::interrupt_point();
  EXPECT_TRUE(machine.backend.refreshes.empty());
  machine.backend.clock = 1000;
  pc::interrupt_point();
  EXPECT_EQ(machine.backend.refreshes, std::vector<std::uint64_t>{1000});
  // Until the backend names the next one, every point offers it; then none.
  pc::interrupt_point();
  EXPECT_EQ(machine.backend.refreshes.size(), 2u);
  pc::set_next_refresh(pc::kNoRefresh);
  machine.backend.clock = 50 * kCyclesPerTick;
  pc::interrupt_point();
  EXPECT_EQ(machine.backend.refreshes.size(), 2u);
}

}  // namespace
