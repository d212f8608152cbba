// The driver calls of the tick handler and the two players, as the trace shows them.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/support/viewer.h"

namespace {

using support::case_name;
using support::play;
using support::TraceLine;

// The trace without the per-tick music calls, the restarts they lead to, and CRCs.
std::vector<TraceLine> calls_and_keys(const std::vector<TraceLine>& trace) {
  std::vector<TraceLine> out;
  for (std::size_t i = 0; i < trace.size(); ++i) {
    const std::string& w = trace[i].what;
    // rfind with position 0 can match only at the start of the string, so it serves as a prefix
    // test, here and in the tests below.
    if (w == "call=0711" || w.rfind("call=070C", 0) == 0) continue;
    // The look back goes to the unfiltered trace, because the status line before a restart has
    // already been left out of the result. A start that follows anything else is kept, so starts
    // caused by opening or leaving a section stay visible.
    if (w.rfind("call=0702", 0) == 0 && i > 0 && trace[i - 1].what == "call=070C status=2")
      continue;
    TraceLine t = trace[i];
    // Erases from the checksum to the end of the line, so the expected lines can be written
    // without one.
    if (const auto crc = t.what.find(" crc="); crc != std::string::npos) t.what.erase(crc);
    out.push_back(t);
  }
  return out;
}

// Runs one session through four sections and compares the filtered trace with a full list, line by
// line and in order. Both the text and the tick of each line must match, and no line may be left
// over at the end.
TEST(SoundE2E, EveryDriverCallAtItsTick) {
  const auto issue = support::fixture_issue();
  const std::string len0 = "call=0704 len=" + std::to_string(issue.music[0].size());
  const std::string len1 = "call=0704 len=" + std::to_string(issue.music[1].size());
  // Each wait outlasts the sound before it: 120 ticks for the opening's 108, 60 for the 54 after
  // Enter, 40 for the 36 after Esc. With a shorter wait the next key would be read before the
  // closing call=068F, and the order of the expected lines would change.
  const support::HeadlessRun r =
      support::run_headless(issue,
                            "key s\nkey space\nticks 120\n"
                            "key enter\nticks 60\nkey esc\nticks 40\n"
                            "key down enter\nticks 60\nkey esc\nticks 40\n"
                            "key down enter\nticks 60\nkey esc\nticks 40\n"
                            "key down enter\nticks 60\nkey esc\nticks 40\n"
                            "key f10\n");
  ASSERT_EQ(r.status, 0);
  const auto lines = calls_and_keys(r.trace);
  ASSERT_FALSE(lines.empty());

  // Each expected line with its tick counted from the opening sound (the handler's
  // installation); a key's tick is not fixed, so what follows it counts from it.
  struct Expect {
    const char* anchor;  // "T0", "key" (the last key read) or "+" (same base as before)
    long long after;
    std::string what;
  };
  // An arrow or function key is read as two bytes, so Down gives key=00 and key=50, and F10 gives
  // key=00 and key=44. Each byte has its own line here.
  const std::vector<Expect> expected = {
      {"T0", 0, "call=0705"},
      {"T0", 0, len0},
      {"T0", 0, "call=0702 seq=0"},
      {"T0", 0, "call=068F"},
      {"T0", 0, play(support::kOpening)},
      {"T0", 0, "key=20"},
      {"T0", 108, "call=068F"},  // 65,535 samples: 108 ticks
      // Section 0 plays the menu's file and sequence: the music runs on.
      {"key", 0, "key=0D"},
      {"key", 0, "call=068F"},
      {"key", 0, play(support::kEnter)},
      {"key", 54, "call=068F"},
      {"key", 0, "key=1B"},
      {"key", 0, "call=068F"},
      {"key", 0, play(support::kExit)},
      {"key", 36, "call=068F"},
      // Section 1: file 1, sequence 2; back to file 0.
      {"key", 0, "key=00"},
      {"key", 0, "key=50"},
      {"key", 0, "key=0D"},
      {"key", 0, "call=0705"},
      {"key", 0, len1},
      {"key", 0, "call=0702 seq=2"},
      {"key", 0, "call=068F"},
      {"key", 0, play(support::kEnter)},
      {"key", 54, "call=068F"},
      {"key", 0, "key=1B"},
      {"key", 0, "call=0705"},
      {"key", 0, len0},
      {"key", 0, "call=0702 seq=0"},
      {"key", 0, "call=068F"},
      {"key", 0, play(support::kExit)},
      {"key", 36, "call=068F"},
      // Section 2: the same file, another sequence: started, not reloaded.
      {"key", 0, "key=00"},
      {"key", 0, "key=50"},
      {"key", 0, "key=0D"},
      {"key", 0, "call=0702 seq=1"},
      {"key", 0, "call=068F"},
      {"key", 0, play(support::kEnter)},
      {"key", 54, "call=068F"},
      {"key", 0, "key=1B"},
      {"key", 0, "call=0702 seq=0"},
      {"key", 0, "call=068F"},
      {"key", 0, play(support::kExit)},
      {"key", 36, "call=068F"},
      // Section 3: file 1 with sequence 9, silence.
      {"key", 0, "key=00"},
      {"key", 0, "key=50"},
      {"key", 0, "key=0D"},
      {"key", 0, "call=0705"},
      {"key", 0, len1},
      {"key", 0, "call=0705"},
      {"key", 0, "call=068F"},
      {"key", 0, play(support::kEnter)},
      {"key", 54, "call=068F"},
      {"key", 0, "key=1B"},
      {"key", 0, "call=0705"},
      {"key", 0, len0},
      {"key", 0, "call=0702 seq=0"},
      {"key", 0, "call=068F"},
      {"key", 0, play(support::kExit)},
      {"key", 36, "call=068F"},
      // F10: the farewell sound, its wait, the music stop.
      {"key", 0, "key=00"},
      {"key", 0, "key=44"},
      {"key", 0, "call=068F"},
      {"key", 0, play(support::kFarewell)},
      {"key", 18, "call=0705"},
      {"key", 18, "exit=0"},
  };

  // The disclaimer's key comes before the handler exists.
  std::size_t i = 0;
  while (i < lines.size() && lines[i].what.rfind("call=", 0) != 0) ++i;
  ASSERT_LT(i, lines.size());
  // The first driver call marks tick zero for the lines anchored at T0; the key lines skipped
  // above have no part in the comparison.
  const long long t0 = static_cast<long long>(lines[i].tick);
  long long key_tick = t0;
  for (const Expect& e : expected) {
    ASSERT_LT(i, lines.size()) << "missing: " << e.what;
    const TraceLine& got = lines[i++];
    // This must come before the base is worked out: a key line anchored at "key" is then measured
    // from itself and passes at whatever tick it came. The lines after it count from there, so
    // with Enter read at tick 300 the call=068F listed with 54 is due at tick 354.
    if (got.what.rfind("key=", 0) == 0) key_tick = static_cast<long long>(got.tick);
    const long long base = std::string(e.anchor) == "T0" ? t0 : key_tick;
    // The index has already moved on, so the number in the message counts from one within the
    // filtered lines, not the raw trace.
    EXPECT_EQ(got.what, e.what) << "line " << i;
    EXPECT_EQ(static_cast<long long>(got.tick), base + e.after)
        << got.what << " (line " << i << ")";
  }
  // The loop checks the bound before each step, so the index cannot pass the end. When this fails
  // there is at least one line left, and the message names the first.
  EXPECT_EQ(i, lines.size()) << "unexpected: " << lines[i].what;
}

// Works on the raw trace, since calls_and_keys removes the very status and restart lines that
// matter here. Each status 2 must be followed on the next line, in the same tick, by a new start
// of sequence 0.
TEST(SoundE2E, AFinishedSequenceStartsAgainAtOnceAndNeverAfterAStop) {
  const support::HeadlessRun r =
      support::run_headless(support::fixture_issue(),
                            "key s\nkey space\nticks 200\n"
                            "key down down down enter\nticks 200\nkey f10\n");
  ASSERT_EQ(r.status, 0);
  int restarts = 0;
  bool stopped = false;
  for (std::size_t i = 0; i < r.trace.size(); ++i) {
    const std::string& w = r.trace[i].what;
    // Only a start of sequence 0 clears the flag. Nothing starts it again after Enter opens
    // section 3, so the flag stays set to the end of the run and a later status 2 fails.
    if (w == "call=0702 seq=0") stopped = false;
    if (w == "key=0D") stopped = true;  // section 3 silences the music
    if (w != "call=070C status=2") continue;
    EXPECT_FALSE(stopped) << "status 2 after a stop at tick " << r.trace[i].tick;
    // A status 2 on the last line has no successor to look at; the test stops here rather than
    // read past the end.
    ASSERT_LT(i + 1, r.trace.size());
    EXPECT_EQ(r.trace[i + 1].what, "call=0702 seq=0");
    EXPECT_EQ(r.trace[i + 1].tick, r.trace[i].tick);
    ++restarts;
  }
  // Two seconds a round over 200 ticks (about 11 s) before the section opens.
  EXPECT_GE(restarts, 4);
}

TEST(SoundE2E, EveryCountedTickPollsTheMusicDriver) {
  const support::HeadlessRun r =
      support::run_headless(support::fixture_issue(), "key s\nkey space\nticks 50\nkey f10\n");
  ASSERT_EQ(r.status, 0);
  const long long t0 = r.tick_of("call=0702 seq=0");
  // The count begins one tick after the music's start: with the start at tick 40, ticks 41 to 90
  // are checked. Exactly one poll is wanted in each, so a missed tick and a doubled call both
  // fail.
  for (long long t = t0 + 1; t <= t0 + 50; ++t) {
    int polls = 0;
    for (const auto& line : r.trace)
      polls += line.tick == static_cast<std::uint64_t>(t) && line.what == "call=0711";
    EXPECT_EQ(polls, 1) << "tick " << t;
  }
}

struct SwitchCase {
  const char* name;
  std::vector<std::string> switches;
  bool music_calls;
  bool sound_calls;
};

void PrintTo(const SwitchCase& c, std::ostream* os) {
  *os << case_name(c.name);
}

// The music switch is given once in lower case and once in upper case, and both must silence the
// music driver. The names hold spaces, which gtest does not allow in a test name, so they go
// through case_name.
const SwitchCase kSwitches[] = {
    {"no digital sound", {"D"}, true, false},
    {"no music", {"m"}, false, true},
    {"neither", {"D", "M"}, false, false},
};

class SwitchTest : public ::testing::TestWithParam<SwitchCase> {};

// The session opens a section, leaves it and quits, which with the drivers on would bring calls to
// both. The flags must equal the case's values, so a driver left on has to be called as well.
TEST_P(SwitchTest, ASwitchedOffDriverIsNeverCalled) {
  const SwitchCase& c = GetParam();
  const support::HeadlessRun r =
      support::run_headless(support::fixture_issue(),
                            "key s\nkey space\nticks 30\nkey enter\nticks 30\nkey esc\n"
                            "ticks 30\nkey f\nticks 30\nkey f10\n",
                            c.switches);
  ASSERT_EQ(r.status, 0);
  bool music = false, sound = false;
  for (const auto& line : r.trace) {
    // The driver shows in the call number's first two digits: 07 for music, 06 for digital sound.
    music |= line.what.rfind("call=07", 0) == 0;
    sound |= line.what.rfind("call=06", 0) == 0;
  }
  EXPECT_EQ(music, c.music_calls);
  EXPECT_EQ(sound, c.sound_calls);
  if (!c.sound_calls) {
    // Without the digital driver F10 does not wait for the farewell sound.
    ASSERT_GE(r.trace.size(), 2u);
    // The exit must share the tick of F10's second byte; with digital sound on,
    // EveryDriverCallAtItsTick expects it 18 ticks later.
    EXPECT_EQ(r.trace.back().what, "exit=0");
    EXPECT_EQ(r.trace.back().tick, r.trace[r.index_of("key=44")].tick);
  }
}

INSTANTIATE_TEST_SUITE_P(SoundE2E, SwitchTest, ::testing::ValuesIn(kSwitches),
                         [](const auto& c) { return case_name(c.param.name); });

// The empty sound is the one for entering a section, so the run gets through the opening and ends
// only at Enter.
TEST(SoundE2E, ASoundOfLengthZeroEndsWithStatus3) {
  auto issue = support::fixture_issue();
  issue.sounds.section_enter.clear();
  const support::HeadlessRun r =
      support::run_headless(issue, "key s\nkey space\nticks 10\nkey enter\nticks 10\n");
  EXPECT_EQ(r.status, 3);
}

TEST(SoundE2E, AMusicFileOfLengthZeroEndsWithStatus3AfterTheStop) {
  auto issue = support::fixture_issue();
  issue.music[1].clear();
  const support::HeadlessRun r =
      support::run_headless(issue, "key s\nkey space\nticks 10\nkey down enter\nticks 10\n");
  EXPECT_EQ(r.status, 3);
  // Down puts only 00 and 50 in the trace, so the first 0D is the Enter that opens section 1. The
  // stop must be the very next line: the old music is silenced before the empty file ends the run.
  const std::size_t enter = r.index_of("key=0D");
  ASSERT_LT(enter, r.trace.size());
  EXPECT_EQ(r.index_of("call=0705", enter), enter + 1);
}

TEST(SoundE2E, AMusicFileNumberOutsideTheTableLeavesTheMusicAsItIs) {
  auto issue = support::fixture_issue();
  issue.sections[1].music_file = 12;
  // Sequence 0 is the one the menu already plays. A different number could bring a start of its
  // own, as section 2 does in the first test, and hide what the file number does.
  issue.sections[1].sequence = 0;
  const support::HeadlessRun r = support::run_headless(
      issue, "key s\nkey space\nticks 10\nkey down enter\nticks 10\nkey f10\n");
  ASSERT_EQ(r.status, 0);
  const std::size_t enter = r.index_of("key=0D");
  ASSERT_LT(enter, r.trace.size());
  // File 0's sequence 0 is already playing: neither a load nor a start.
  EXPECT_EQ(r.trace[enter + 1].what, "call=068F");
}

}  // namespace
