// Power-on leaves nothing of the last run in any device, and the exit list
// runs each module's clean-up once, last registered first.
#include "platform/power.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/SVGA256.h"
#include "platform/bios.h"
#include "platform/console.h"
#include "platform/dac.h"
#include "platform/dos.h"
#include "platform/graphics.h"
#include "platform/heap.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/pic.h"
#include "platform/process.h"
#include "platform/retrace.h"
#include "tests/platform/fake_backend.h"

namespace {

void handler() {}
int detect() {
  return 2;
}

std::vector<std::uint8_t> status_reads() {
  std::vector<std::uint8_t> reads;
  for (int i = 0; i < 7; ++i) reads.push_back(inportb(pc::kInputStatusPort));
  return reads;
}

std::vector<int> draws() {
  std::vector<int> out;
  for (int i = 0; i < 3; ++i) out.push_back(dos_rand());
  return out;
}

TEST(PowerOn, EveryDeviceStartsAgain) {
  pc::testing::MachineTest machine;
  const std::vector<int> first_draws = draws();
  const std::vector<std::uint8_t> first_reads = status_reads();

  // A run that leaves something behind in every device.
  setvect(pc::kTimerVector, handler);
  machine.backend.clock = 5 * pc::kCyclesPerTick;
  wait_for_interrupt();
  disable();
  pc::push_key('x');
  pc::set_heap_limit(1000);
  ASSERT_NE(farmalloc(10), nullptr);  // never freed: power-on gives it back
  dos_srand(7);
  dos_rand();
  pc::set_bios_tick_count(1234);
  inportb(pc::kInputStatusPort);
  pc::dac().set(3, 10, 20, 30);
  installuserdriver("svga256", detect);
  registerfarbgidriver(SVGA256_driver_far);
  int gd = DETECT, gm = 0;
  initgraph(&gd, &gm, "");
  ASSERT_EQ(graphresult(), grOk);
  pc::video().pages[1][7] = 9;
  setvisualpage(1);
  pc::set_console_keyboard(true);

  machine.backend.clock = 0;
  pc::power_on();
  EXPECT_TRUE(pc::interrupts_enabled());
  EXPECT_FALSE(pc::tick_handler_installed());
  EXPECT_EQ(pc::ticks_delivered(), 0u);
  EXPECT_FALSE(pc::tick_pending());
  EXPECT_EQ(pc::next_tick_due(), pc::kCyclesPerTick);
  EXPECT_TRUE(pc::keyboard_empty());
  EXPECT_EQ(pc::heap_in_use(), 0u);
  EXPECT_EQ(pc::heap_limit(), pc::kDefaultHeapLimit);
  EXPECT_EQ(bios_tick_count(), 0u);
  EXPECT_EQ(pc::dac().entry(3), (pc::Rgb6{0, 0, 0}));
  EXPECT_EQ(pc::display_mode(), pc::DisplayMode::text);
  EXPECT_EQ(pc::video().visual_page, 0);
  EXPECT_EQ(pc::video().pages[1][7], 0);
  EXPECT_FALSE(pc::console_keyboard_active());
  // The graphics library has no driver of the last run.
  EXPECT_EQ(installuserdriver("svga256", detect), 10);  // the first user driver again
  // The generator and the retrace read as they did from the start.
  EXPECT_EQ(draws(), first_draws);
  EXPECT_EQ(status_reads(), first_reads);
}

std::string ran;
bool hook_a() {
  ran += 'a';
  return true;
}
bool hook_b() {
  ran += 'b';
  return false;
}
bool hook_c() {
  ran += 'c';
  return true;
}

TEST(ExitList, LastRegisteredFirstEachOnce) {
  ran.clear();
  pc::restore_machine();  // whatever the fixtures registered
  pc::at_exit(hook_a);
  pc::at_exit(hook_b);
  pc::at_exit(hook_a);  // keeps its first place
  pc::at_exit(hook_c);
  EXPECT_FALSE(pc::restore_machine());  // hook_b's clean-up came out incomplete
  EXPECT_EQ(ran, "cba");
  EXPECT_TRUE(pc::restore_machine());  // nothing left to run
  EXPECT_EQ(ran, "cba");
}

}  // namespace
