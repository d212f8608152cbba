/*
 * Checks what getch and kbhit hand out when bytes are already buffered, when the buffer is empty,
 * and when tracing is on. Each test first builds a MachineTest, whose fake backend supplies the
 * clock and scripts the waits. Keys go in through push_key or push_extended_key and come out of
 * getch one byte at a time, in order.
 */
#include "platform/keyboard.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/dos.h"
#include "platform/pic.h"
#include "platform/trace.h"
#include "platform/trace_file.h"
#include "tests/platform/fake_backend.h"

namespace {

TEST(Keyboard, ExtendedKeyReadsAsZeroThenScanCode) {
  pc::testing::MachineTest machine;
  pc::push_key('S');
  // kF1 + 9 is 0x44, so this key must come out as 0 and then 0x44.
  pc::push_extended_key(pc::scan::kF1 + 9);  // F10
  pc::push_key(0xA4);                        // ñ
  EXPECT_EQ(kbhit(), 1);
  EXPECT_EQ(getch(), 'S');
  EXPECT_EQ(getch(), 0);
  EXPECT_EQ(getch(), 0x44);
  EXPECT_EQ(getch(), 0xA4);
  EXPECT_TRUE(machine.backend.waits.empty());
}

TEST(Keyboard, GetchOnAnEmptyBufferSleepsThroughTicksUntilAKey) {
  pc::testing::MachineTest machine;
  int ticks = 0;
  // The handler captures nothing, so it reaches the local count through a static pointer, set
  // again on each run.
  static int* counter = nullptr;
  counter = &ticks;
  setvect(pc::kTimerVector, [] { ++*counter; });
  machine.backend.on_wait = {pc::testing::FakeBackend::kSleep, pc::testing::FakeBackend::kSleep,
                             'n'};
  EXPECT_EQ(getch(), 'n');
  ASSERT_EQ(machine.backend.waits.size(), 3u);
  for (const auto& w : machine.backend.waits) EXPECT_EQ(w.reason, pc::WaitReason::key);
  EXPECT_EQ(ticks, 2);  // the ticks of the sleeps ran while getch waited
}

TEST(Keyboard, EveryByteReadIsTraced) {
  pc::testing::MachineTest machine;
  const auto path = std::filesystem::temp_directory_path() / "quirvan_keyboard_trace.txt";
  std::string error;
  ASSERT_TRUE(pc::open_trace(path.string(), error)) << error;
  machine.backend.clock = 3 * pc::kCyclesPerTick + 5;
  disable();  // the period count is the clock's, delivered or not
  pc::push_extended_key(pc::scan::kUp);
  pc::push_key(0x0D);
  getch();
  getch();
  getch();
  enable();
  pc::close_trace();
  // Three lines of 14 bytes make 42, so 64 leaves room for surplus output to show.
  std::string text(64, '\0');
  std::FILE* f = std::fopen(path.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  text.resize(std::fread(text.data(), 1, text.size(), f));
  std::fclose(f);
  EXPECT_EQ(text, "tick=3 key=00\ntick=3 key=48\ntick=3 key=0D\n");
  std::filesystem::remove(path);
}

}  // namespace
