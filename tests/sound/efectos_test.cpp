/*
 * Checks how PlaySND starts a digital sound and how LiberaSND releases it, on the fake machine. A
 * case plants an issue whose bytes give away their offsets, makes the call, then compares the
 * logged driver calls, the heap figures and the viewer's shared variables. The variables are
 * global, so a case begins with issue_of, which resets them.
 */
#include "sound/efectos.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/support/fake_machine.h"
#include "viewer/estado.h"

namespace {

using Calls = std::vector<std::string>;

// An issue file of `size` bytes, byte i holding i mod 251.
void issue_of(std::size_t size) {
  // The reset comes first: it clears BDigi, and with BDigi at 0 PlaySND does nothing.
  fake::reset();
  std::vector<std::uint8_t> bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i % 251);
  fake::open_issue(std::move(bytes));
  BDigi = 1;
}

// A requested length with the expected count-down and the length given to the driver. The table's
// ticks follow 18 x (samples / 11025 + 1) in whole numbers: 22050 gives 18 x 3 = 54, and 65535
// gives 18 x 6 = 108.
struct CountDown {
  std::uint32_t length;
  std::uint32_t ticks;
  std::uint16_t sndlen;
};
// GoogleTest calls this to show the parameter in its messages.
void PrintTo(const CountDown& c, std::ostream* os) {
  *os << c.length;
}

// A sound of 64 KiB or more plays its first 65,535 samples and counts down for them.
const CountDown kCountDowns[] = {
    {1, 18, 1},         {5000, 18, 5000},    {11024, 18, 11024},  {11025, 36, 11025},
    {22050, 54, 22050}, {65535, 108, 65535}, {65536, 108, 65535}, {100000, 108, 65535},
};

class CountDownTest : public ::testing::TestWithParam<CountDown> {};

TEST_P(CountDownTest, TicksBySoundLength) {
  const CountDown& c = GetParam();
  // Larger than the longest request, 100000 bytes from offset 4, so no case reads past the end.
  issue_of(110000);
  PlaySND(4, c.length);
  EXPECT_EQ(SNDTiempo, c.ticks);
  EXPECT_EQ(SNDPlay, 1);
  EXPECT_EQ(fake::machine().last_sndlen, c.sndlen);
  EXPECT_EQ(fake::machine().last_frequency, 11025);
  // The block has the capped length: a request for 100000 takes 65535 bytes.
  EXPECT_EQ(fake::machine().heap_used, c.sndlen);
  EXPECT_EQ(DigiSnd.IsPlaying, &SNDEstado);
}

INSTANTIATE_TEST_SUITE_P(PlaySND, CountDownTest, ::testing::ValuesIn(kCountDowns),
                         [](const auto& c) { return std::to_string(c.param.length); });

TEST(PlaySND, HandsOverTheSamplesFromTheOffset) {
  issue_of(100);
  PlaySND(10, 5);
  // 068F must precede 0688, even when no sound was started before.
  EXPECT_EQ(fake::machine().calls, (Calls{"068F", "0688 5"}));
  EXPECT_EQ(fake::machine().last_sound, (std::vector<std::uint8_t>{10, 11, 12, 13, 14}));
}

TEST(PlaySND, ReadPastTheEndGivesFFh) {
  issue_of(12);
  PlaySND(10, 4);
  // Offsets 10 and 11 exist in a 12-byte issue; the other two samples are filled in.
  EXPECT_EQ(fake::machine().last_sound, (std::vector<std::uint8_t>{10, 11, 0xFF, 0xFF}));
}

TEST(PlaySND, NoDigitalDriverDoesNothing) {
  issue_of(100);
  BDigi = 0;
  PlaySND(4, 50);
  EXPECT_TRUE(fake::machine().calls.empty());
  EXPECT_EQ(fake::machine().live_blocks, 0);
  EXPECT_EQ(SNDPlay, 0);
  EXPECT_EQ(SNDTiempo, 0u);
}

TEST(PlaySND, ANewSoundReplacesTheOldOneAndItsCountDown) {
  issue_of(40000);
  PlaySND(4, 30000);
  // A value PlaySND would not set for this length, so a count-down left over from the first sound
  // shows up.
  SNDTiempo = 3;
  PlaySND(4, 100);
  EXPECT_EQ(fake::machine().calls, (Calls{"068F", "0688 30000", "068F", "0688 100"}));
  EXPECT_EQ(fake::machine().live_blocks, 1);
  EXPECT_EQ(fake::machine().heap_used, 100u);
  EXPECT_EQ(SNDTiempo, 18u);
}

TEST(PlaySND, APendingReleaseStaysPending) {
  issue_of(100);
  FreeSND = 1;
  PlaySND(4, 50);
  EXPECT_EQ(FreeSND, 1);
}

TEST(PlaySND, LeavesTheTickLockAsItFoundIt) {
  // Both values are tried, because a lock simply cleared on the way out would pass with 0 alone.
  for (char held : {0, 1}) {
    issue_of(100);
    BNOTemporal = held;
    PlaySND(4, 50);
    EXPECT_EQ(BNOTemporal, held);
    EXPECT_TRUE(fake::machine().interrupts);
  }
}

// Arguments that make PlaySND give up, with the exit status expected.
struct FailCase {
  const char* name;
  std::uint32_t offset;
  std::uint32_t length;
  unsigned long heap_limit;
  int status;
};
void PrintTo(const FailCase& c, std::ostream* os) {
  *os << fake::test_name(c.name);
}

const FailCase kFailures[] = {
    {"zero length", 4, 0, 1UL << 24, 3},
    {"refused by the heap", 4, 50, 49, 3},
    {"failed seek", 5000, 50, 1UL << 24, 30},
};

class SoundFailTest : public ::testing::TestWithParam<FailCase> {};

TEST_P(SoundFailTest, EndsTheProgram) {
  const FailCase& c = GetParam();
  issue_of(100);  // in memory, a seek past the end fails
  // Set after issue_of, whose reset restores the default limit. A limit of 49 refuses the 50-byte
  // block.
  fake::machine().heap_limit = c.heap_limit;
  try {
    PlaySND(c.offset, c.length);
    // Reached when PlaySND returns normally; dos_exit throws in the fake, so a proper exit lands
    // in the catch.
    FAIL() << "no exit";
  } catch (const fake::Exit& e) {
    EXPECT_EQ(e.status, c.status);
  }
}

INSTANTIATE_TEST_SUITE_P(PlaySND, SoundFailTest, ::testing::ValuesIn(kFailures),
                         [](const auto& c) { return fake::test_name(c.param.name); });

TEST(LiberaSND, ReleasesTheFinishedSound) {
  issue_of(100);
  PlaySND(4, 50);
  FreeSND = 1;
  // Drops the calls PlaySND logged, leaving those of LiberaSND.
  fake::machine().calls.clear();
  LiberaSND();
  EXPECT_EQ(fake::machine().calls, (Calls{"068F"}));
  EXPECT_EQ(DigiSnd.sound, nullptr);
  EXPECT_EQ(fake::machine().live_blocks, 0);
  EXPECT_EQ(FreeSND, 0);
  EXPECT_EQ(SNDPlay, 0);
}

TEST(LiberaSND, NothingWithoutARequest) {
  issue_of(100);
  PlaySND(4, 50);
  fake::machine().calls.clear();
  LiberaSND();
  EXPECT_TRUE(fake::machine().calls.empty());
  // The block must survive, since the sound may still be playing.
  EXPECT_NE(DigiSnd.sound, nullptr);
  EXPECT_EQ(SNDPlay, 1);
}

TEST(LiberaSND, NoDigitalDriverStillClearsTheRequestWithoutACall) {
  issue_of(100);
  BDigi = 0;
  FreeSND = 1;
  LiberaSND();
  EXPECT_TRUE(fake::machine().calls.empty());
  EXPECT_EQ(FreeSND, 0);
}

}  // namespace
