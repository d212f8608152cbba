/*
 * Runs Flash() against a fake machine and compares the log of palette calls, waits and rotations
 * it leaves with the exact sequence expected, in 256 colours and in 16. Each test resets the
 * machine, sets the globals it needs, hooks on_delay to see the interrupt flag during the waits,
 * and only then runs Flash.
 */
#include "display/flash.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/support/fake_machine.h"
#include "timing/temporal.h"
#include "viewer/estado.h"

namespace {

using Calls = std::vector<std::string>;

TEST(Flash, Palette256ComesBackEntryForEntryThoughTicksRotateDuringIt) {
  fake::reset();
  for (int i = 0; i < 256; ++i) {
    p[i] = {static_cast<unsigned char>(i), static_cast<unsigned char>(255 - i),
            static_cast<unsigned char>(i * 7)};
  }
  colortype before[256];
  std::memcpy(before, p, sizeof p);
  BNOTemporal = 1;  // as in the idle pass: a tick only rotates
  int ticks = 0;
  fake::machine().on_delay = [&] {
    // A tick can only come while interrupts are on, so a wait with them off would lower the count.
    if (fake::machine().interrupts) {
      Temporal();
      ++ticks;
    }
  };

  Flash();

  // Ten rounds of two waits each, with one tick per wait.
  EXPECT_EQ(ticks, 20);
  EXPECT_EQ(std::memcmp(p, before, sizeof p), 0);
  EXPECT_TRUE(fake::machine().interrupts);

  Calls expected;
  for (int i = 0; i < 10; ++i) {
    expected.insert(expected.end(), {"dac 0 256 0", "delay 50", "rotate"});
    expected.insert(expected.end(), {"dac 0 256 255", "delay 50", "rotate"});
  }
  // The entries go back in two halves of 128, with no wait or rotation between them.
  expected.insert(expected.end(), {"dac 0 128 0", "dac 128 128 128"});
  EXPECT_EQ(fake::machine().calls, expected);
}

TEST(Flash, SixteenColoursStrobeAllSixteenThenSetTheSlotsAgain) {
  fake::reset();
  B256C = 0;
  p[5] = {1, 2, 3};
  int waits_with_ticks = 0;  // no tick may come between two palette calls
  fake::machine().on_delay = [&] { waits_with_ticks += fake::machine().interrupts; };
  Flash();
  EXPECT_EQ(waits_with_ticks, 0);

  Calls expected;
  for (int i = 0; i < 10; ++i) {
    for (int c = 0; c < 16; ++c) expected.push_back("rgb " + std::to_string(c) + " 0 0 0");
    expected.push_back("delay 10");
    for (int c = 0; c < 16; ++c) expected.push_back("rgb " + std::to_string(c) + " -1 -1 -1");
    expected.push_back("delay 10");
  }
  expected.push_back("Paleta16");
  EXPECT_EQ(fake::machine().calls, expected);
  EXPECT_EQ(p[5].r, 1);  // the working palette is not used in 16 colours
  EXPECT_TRUE(fake::machine().interrupts);
}

}  // namespace
