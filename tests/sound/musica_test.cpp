/*
 * Checks which music driver calls CargaMIDI and PlayMIDI make when a section changes, and when
 * they make none. A_MIDI and S_MIDI remember the file and the sequence in use, so a repeated
 * request can be skipped and the music runs on. The cases load a file before starting a sequence,
 * then compare the call log, those two variables and the buffer Midi.
 */
#include "sound/musica.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/support/fake_machine.h"
#include "viewer/estado.h"

namespace {

using Calls = std::vector<std::string>;

// Two music files: file 0 of 3 bytes at 0, file 1 of 5 bytes at 3.
void two_files() {
  fake::reset();
  fake::open_issue({10, 11, 12, 20, 21, 22, 23, 24});
  indice.OF_MIDI[0] = 0;
  indice.LA_MIDI[0] = 3;
  indice.OF_MIDI[1] = 3;
  indice.LA_MIDI[1] = 5;
  BMidi = 1;
  // As the start-up leaves it, so that file 0 and sequence 0 are not taken as loaded.
  A_MIDI = 1;
  S_MIDI = 1;
}

// The expected order is 0705, then 0704 with the file's length, then 0702 with the sequence.
TEST(Musica, StartUpLoadsFileZeroAndStartsSequenceZero) {
  two_files();
  CargaMIDI(0);
  PlayMIDI(0);
  EXPECT_EQ(fake::machine().calls, (Calls{"0705", "0704 3", "0702 0"}));
  EXPECT_EQ(A_MIDI, 0);
  EXPECT_EQ(S_MIDI, 0);
  ASSERT_NE(Midi, nullptr);
  EXPECT_EQ(std::string(Midi, 3), std::string("\x0a\x0b\x0c", 3));
}

// A section's file and sequence, the calls they should cause, and the remembered numbers
// afterwards. The -1 after a load followed by silence means no sequence counts as current, so any
// number asked for next is started.
struct SkipCase {
  const char* name;
  signed char file;
  short sequence;
  Calls calls;
  signed char a_midi_after;
  signed char s_midi_after;
};
void PrintTo(const SkipCase& c, std::ostream* os) {
  *os << fake::test_name(c.name);
}

// From file 0, sequence 0 playing.
const SkipCase kSkips[] = {
    {"same file and sequence: music runs on", 0, 0, {}, 0, 0},
    {"same file, other sequence: started, not reloaded", 0, 2, {"0702 2"}, 0, 2},
    {"other file, same number: reloaded and restarted", 1, 0, {"0705", "0704 5", "0702 0"}, 1, 0},
    {"other file, silence", 1, 9, {"0705", "0704 5", "0705"}, 1, -1},
    {"number above 9 loads nothing", 10, 0, {}, 0, 0},
    {"negative number loads nothing", -1, 3, {"0702 3"}, 0, 3},
};

class SkipTest : public ::testing::TestWithParam<SkipCase> {};

TEST_P(SkipTest, SectionChange) {
  const SkipCase& c = GetParam();
  two_files();
  CargaMIDI(0);
  PlayMIDI(0);
  // The set-up's own calls must not count.
  fake::machine().calls.clear();

  // The file goes first: loading another one makes even the same sequence number start again.
  CargaMIDI(c.file);
  PlayMIDI(c.sequence);
  EXPECT_EQ(fake::machine().calls, c.calls) << c.name;
  EXPECT_EQ(A_MIDI, c.a_midi_after);
  EXPECT_EQ(S_MIDI, c.s_midi_after);
}

INSTANTIATE_TEST_SUITE_P(Musica, SkipTest, ::testing::ValuesIn(kSkips),
                         [](const auto& c) { return fake::test_name(c.param.name); });

TEST(Musica, SilenceKeepsTheSequenceNumberSoTheSameOneIsSkippedLater) {
  two_files();
  CargaMIDI(0);
  PlayMIDI(4);
  PlayMIDI(9);
  EXPECT_EQ(S_MIDI, 4);
  fake::machine().calls.clear();
  // S_MIDI still says 4 after the silence, so this request counts as already met and 0702 is not
  // logged.
  PlayMIDI(4);
  EXPECT_TRUE(fake::machine().calls.empty());
}

TEST(Musica, NoMusicDriverMakesNoCallAndChangesNothing) {
  two_files();
  BMidi = 0;
  CargaMIDI(0);
  EXPECT_EQ(PlayMIDI(0), 0);
  StopMIDI();
  EXPECT_EQ(RegistrarXMI(nullptr, 3), 0);
  EXPECT_TRUE(fake::machine().calls.empty());
  // The 1s are those two_files planted; a changed value would mean the missing driver was ignored.
  EXPECT_EQ(A_MIDI, 1);
  EXPECT_EQ(S_MIDI, 1);
  EXPECT_EQ(Midi, nullptr);
}

TEST(Musica, ReloadResizesTheOneBuffer) {
  two_files();
  CargaMIDI(0);
  CargaMIDI(1);
  // File 1 takes over file 0's block, which grows from 3 to 5 bytes; a second block would make
  // this 2.
  EXPECT_EQ(fake::machine().live_blocks, 1);
  EXPECT_EQ(fake::machine().heap_used, 5u);
  EXPECT_EQ(std::string(Midi, 5), std::string("\x14\x15\x16\x17\x18", 5));
}

TEST(Musica, ReadPastTheEndGivesFFh) {
  two_files();
  CargaMIDI(0);
  // File 1 starts at 3, so 7 bytes reach offset 10 while the issue ends at 8: Midi[5] and Midi[6]
  // have no source byte.
  indice.LA_MIDI[1] = 7;  // two bytes beyond the file
  CargaMIDI(1);
  EXPECT_EQ(static_cast<unsigned char>(Midi[5]), 0xFF);
  EXPECT_EQ(static_cast<unsigned char>(Midi[6]), 0xFF);
}

// A length planted for file 1 and a heap limit, of which one makes its load fail. Resizing from 3
// to 5 bytes needs 5 in all, over the limit of 4.
struct FailCase {
  const char* name;
  std::uint32_t length;
  unsigned long heap_limit;
};
void PrintTo(const FailCase& c, std::ostream* os) {
  *os << fake::test_name(c.name);
}

const FailCase kFailures[] = {
    {"zero length", 0, 1UL << 24},
    {"refused by the heap", 5, 4},
};

class MusicFailTest : public ::testing::TestWithParam<FailCase> {};

TEST_P(MusicFailTest, EndsWithStatus3AfterStoppingTheMusic) {
  two_files();
  CargaMIDI(0);
  fake::machine().calls.clear();
  indice.LA_MIDI[1] = GetParam().length;
  fake::machine().heap_limit = GetParam().heap_limit;
  try {
    CargaMIDI(1);
    FAIL() << "no exit";
  } catch (const fake::Exit& e) {
    EXPECT_EQ(e.status, 3);
  }
  // The old music is stopped before the buffer is touched, and 0704 is not reached.
  EXPECT_EQ(fake::machine().calls, (Calls{"0705"}));
}

INSTANTIATE_TEST_SUITE_P(Musica, MusicFailTest, ::testing::ValuesIn(kFailures),
                         [](const auto& c) { return fake::test_name(c.param.name); });

}  // namespace
