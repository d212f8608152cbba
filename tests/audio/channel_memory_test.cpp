// What a synthesizer that comes late is told: the song's state so far, in an
// order that gives each value to what it was meant for.
#include "platform/audio/channel_memory.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

using Message = std::array<int, 3>;
using Messages = std::vector<Message>;

// Keeps each message in the order it was sent, so that a replay can be compared whole, order
// included.
class Recorder : public audio::MidiOut {
 public:
  void send(std::uint8_t status, std::uint8_t d1, std::uint8_t d2) override {
    sent.push_back({status, d1, d2});
  }
  void render(float*, std::size_t) override {}
  Messages sent;
};

// The song goes in through note(), and replayed is exactly what must come out. The name becomes
// part of the test's name, so it must be unique and hold only letters, digits and underscores.
struct Case {
  const char* name;
  Messages song;
  Messages replayed;
};

// GoogleTest finds this by the argument's type and prints the name where it would otherwise dump
// the bytes.
void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

class ChannelMemoryReplay : public testing::TestWithParam<Case> {};

TEST_P(ChannelMemoryReplay, GivesTheStateInAnOrderThatMeansTheSame) {
  audio::ChannelMemory memory;
  for (const Message& m : GetParam().song) {
    // A program change has one data byte; its third number is a 0 that fills the place, and the
    // replay is expected to carry the same 0.
    memory.note(static_cast<std::uint8_t>(m[0]), static_cast<std::uint8_t>(m[1]),
                static_cast<std::uint8_t>(m[2]));
  }
  Recorder out;
  memory.replay(out);
  EXPECT_EQ(out.sent, GetParam().replayed);
}

// In the first case controller 7 is set to 100 and then 90, and only 90 comes back. Bank select
// (0) must precede the program change, since it takes effect only with the next one. Parameter
// choices are sent again after their data, so that data arriving later lands where the song left
// off. In the third case 12 stays with parameter 0 and 70 with parameter 1, and the closing 127,
// 127 leaves none chosen.
INSTANTIATE_TEST_SUITE_P(
    Songs, ChannelMemoryReplay,
    testing::Values(
        Case{"controllers_then_program_then_bend",
             {{0xC3, 5, 0}, {0xB3, 7, 100}, {0xB3, 0, 1}, {0xE3, 0, 64}, {0xB3, 7, 90}},
             {{0xB3, 0, 1}, {0xB3, 7, 90}, {0xC3, 5, 0}, {0xE3, 0, 64}}},
        // Data entry (6) numbers below the choice (100, 101): the data comes after it.
        Case{"bend_range_after_its_parameter",
             {{0xB0, 101, 0}, {0xB0, 100, 0}, {0xB0, 6, 12}, {0xB0, 38, 0}},
             {{0xB0, 101, 0},
              {0xB0, 100, 0},
              {0xB0, 6, 12},
              {0xB0, 38, 0},
              {0xB0, 101, 0},
              {0xB0, 100, 0}}},
        Case{"each_parameter_keeps_its_own_value",
             {{0xB1, 101, 0},
              {0xB1, 100, 0},
              {0xB1, 6, 12},
              {0xB1, 100, 1},
              {0xB1, 6, 70},
              {0xB1, 101, 127},
              {0xB1, 100, 127}},
             {{0xB1, 101, 0},
              {0xB1, 100, 0},
              {0xB1, 6, 12},
              {0xB1, 101, 0},
              {0xB1, 100, 1},
              {0xB1, 6, 70},
              {0xB1, 101, 127},
              {0xB1, 100, 127}}},
        Case{"non_registered_apart_and_the_last_choice_last",
             {{0xB2, 99, 1},
              {0xB2, 98, 8},
              {0xB2, 6, 40},
              {0xB2, 101, 0},
              {0xB2, 100, 0},
              {0xB2, 6, 3}},
             {{0xB2, 99, 1},
              {0xB2, 98, 8},
              {0xB2, 6, 40},
              {0xB2, 101, 0},
              {0xB2, 100, 0},
              {0xB2, 6, 3},
              {0xB2, 99, 1},
              {0xB2, 98, 8},
              {0xB2, 101, 0},
              {0xB2, 100, 0}}},
        Case{"data_with_no_parameter_chosen_goes_nowhere", {{0xB4, 6, 12}}, {}},
        Case{"channel_mode_messages_are_not_state", {{0xB5, 121, 0}, {0xB5, 123, 0}}, {}}),
    [](const testing::TestParamInfo<Case>& p) { return std::string(p.param.name); });

// The song leaves a chosen parameter, its data and a program, so a replay that sends nothing shows
// that all three were dropped.
TEST(ChannelMemory, ForgetsEverything) {
  audio::ChannelMemory memory;
  memory.note(0xB0, 101, 0);
  memory.note(0xB0, 6, 12);
  memory.note(0xC0, 3, 0);
  memory.forget();
  Recorder out;
  memory.replay(out);
  EXPECT_TRUE(out.sent.empty());
}

}  // namespace
