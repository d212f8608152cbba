/*
 * Checks the palette DAC and the retrace bit. The table of cases goes through the I/O ports and so
 * works on the one DAC that pc::dac() hands out, which is reset before each case; the two Dac
 * tests that follow call a local pc::Dac directly. The port tests put up a MachineTest first, so
 * that a fake backend is in place when the ports are used.
 */
#include "platform/dac.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "platform/dos.h"
#include "platform/retrace.h"
#include "tests/platform/fake_backend.h"

namespace {

using pc::Rgb6;

// `data` is sent byte by byte after a single index write; `expected` may also name entries that
// must have stayed black.
struct DacCase {
  const char* name;
  int index;
  std::vector<std::uint8_t> data;
  std::vector<std::pair<int, Rgb6>> expected;
};
// GoogleTest finds this by overload and prints the case's name in a failure instead of its raw
// bytes.
void PrintTo(const DacCase& c, std::ostream* os) {
  *os << c.name;
}

class DacWrites : public ::testing::TestWithParam<DacCase> {};

TEST_P(DacWrites, ThroughThePorts) {
  pc::testing::MachineTest machine;
  pc::dac().reset();
  const DacCase& c = GetParam();
  outportb(pc::Dac::kWriteIndexPort, static_cast<std::uint8_t>(c.index));
  for (const std::uint8_t v : c.data) outportb(pc::Dac::kDataPort, v);
  for (const auto& [index, rgb] : c.expected) EXPECT_EQ(pc::dac().entry(index), rgb) << index;
}

// Only the low six bits count: 0xFF gives 0x3F, 0x40 gives 0 and 0xC1 gives 1. Two bytes alone
// leave entry 20 black, as the third one completes it.
INSTANTIATE_TEST_SUITE_P(
    Cases, DacWrites,
    ::testing::Values(DacCase{"one_entry", 5, {1, 2, 3}, {{5, {1, 2, 3}}, {6, {0, 0, 0}}}},
                      DacCase{"low_six_bits_kept", 7, {0xFF, 0x40, 0xC1}, {{7, {0x3F, 0, 1}}}},
                      DacCase{"index_steps_on_after_three",
                              10,
                              {1, 2, 3, 4, 5, 6},
                              {{10, {1, 2, 3}}, {11, {4, 5, 6}}}},
                      DacCase{"index_wraps_after_255",
                              255,
                              {9, 9, 9, 8, 8, 8},
                              {{255, {9, 9, 9}}, {0, {8, 8, 8}}}},
                      DacCase{"half_entry_not_shown", 20, {7, 7}, {{20, {0, 0, 0}}}}),
    [](const ::testing::TestParamInfo<DacCase>& c) { return std::string(c.param.name); });

TEST(Dac, NewIndexDropsAHalfWrittenEntry) {
  pc::Dac dac;
  dac.write_index(3);
  dac.write_data(1);
  EXPECT_TRUE(dac.mid_entry());
  dac.write_index(4);
  EXPECT_FALSE(dac.mid_entry());
  for (const std::uint8_t v : {10, 20, 30}) dac.write_data(v);
  EXPECT_EQ(dac.entry(4), (Rgb6{10, 20, 30}));
  EXPECT_EQ(dac.entry(3), (Rgb6{0, 0, 0}));
}

TEST(Dac, SetMasksLikeThePortsAndCountsChanges) {
  pc::Dac dac;
  const auto before = dac.generation();
  // The index wraps at 256, so 258 is entry 2; 0x7F becomes 0x3F, 64 becomes 0 and -1 becomes
  // 0x3F.
  dac.set(256 + 2, 0x7F, 64, -1);
  EXPECT_EQ(dac.entry(2), (Rgb6{0x3F, 0, 0x3F}));
  EXPECT_GT(dac.generation(), before);
}

TEST(Retrace, WaitWhileSetThenUntilSetEndsSoon) {
  pc::testing::MachineTest machine;
  pc::reset_retrace();
  for (int frame = 0; frame < 3; ++frame) {
    // Both loops share this count, so a frame fails at its 16th fruitless read. The test never
    // moves the fake clock: the bit has to change through polling.
    int reads = 0;
    while ((inportb(pc::kInputStatusPort) & pc::kRetraceBit) != 0) ASSERT_LT(++reads, 16);
    while ((inportb(pc::kInputStatusPort) & pc::kRetraceBit) == 0) ASSERT_LT(++reads, 16);
  }
}

}  // namespace
