// The sequencer against a recording synthesizer: which messages, at which
// sample frame, and the driver's status word.
#include "platform/audio/sequencer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/xmi_fixture.h"

namespace {

using fixture::Bytes;
using fixture::operator+;

struct Message {
  std::uint64_t frame;
  std::uint8_t status, d1, d2;
};

class Recorder : public audio::MidiOut {
 public:
  void send(std::uint8_t status, std::uint8_t d1, std::uint8_t d2) override {
    messages.push_back({frame, status, d1, d2});
  }
  void render(float* out, std::size_t frames) override {
    std::fill(out, out + 2 * frames, 0.0f);
    frame += frames;
  }
  // Notes only, as "frame on|off key".
  std::vector<std::string> notes() const {
    std::vector<std::string> out;
    for (const Message& m : messages) {
      const int kind = m.status & 0xF0;
      if (kind != 0x80 && kind != 0x90) continue;
      out.push_back(std::to_string(m.frame) + (kind == 0x90 ? " on " : " off ") +
                    std::to_string(m.d1));
    }
    return out;
  }
  std::size_t count(std::uint8_t status, std::uint8_t d1) const {
    return static_cast<std::size_t>(
        std::count_if(messages.begin(), messages.end(),
                      [&](const Message& m) { return m.status == status && m.d1 == d1; }));
  }
  std::uint64_t frame = 0;
  std::vector<Message> messages;
};

struct Player {
  Recorder out;
  audio::Sequencer sequencer{out};
  std::vector<float> buffer;

  explicit Player(const std::vector<Bytes>& sequences) {
    const Bytes image = fixture::xdir_cat(sequences);
    sequencer.load(audio::xmi::parse_image(image.data(), image.size()));
  }
  // Renders in odd-sized pieces so that interval frames fall inside them.
  void run(std::uint64_t frames) {
    while (frames > 0) {
      const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(frames, 1000));
      buffer.resize(2 * n);
      sequencer.render(buffer.data(), n);
      frames -= n;
    }
  }
  void run_to(std::uint64_t frame) { run(frame - out.frame); }
};

constexpr std::uint8_t kFor = 116, kNext = 117;

// Frame of interval k: 367.5 frames an interval, remainder carried.
constexpr std::uint64_t at(std::uint64_t k) {
  return k * 735 / 2;
}

TEST(Sequencer, NotesStartAndEndOnTheirIntervalFrames) {
  Player p({fixture::ended({0x90, 60,   100,  2,       // held two intervals
                            0x01, 0x91, 62,   90,  0,  // one interval later, duration 0
                            0x03, 0x90, 64,   80,  1,  // overlaps nothing
                            0x7F, 0x7F, 0x05,          // 259 intervals
                            0x90, 65,   80,   120,     // one second
                            0x7F, 0x7F})});
  p.sequencer.start(0);
  p.run(at(4 + 259 + 120) + 10);
  EXPECT_EQ(p.out.notes(),
            (std::vector<std::string>{
                "0 on 60", "367 on 62", "735 off 60", "735 off 62", "1470 on 64", "1837 off 64",
                std::to_string(at(263)) + " on 65", std::to_string(at(263) + 44100) + " off 65"}));
  EXPECT_EQ(at(263), 96652u);  // the carried half frames: 263 x 367.5 = 96652.5
}

// Each interval counts the held notes down before it plays its events: a key
// struck again on the interval its last stroke ends sounds, and is not cut.
TEST(Sequencer, ANoteEndsBeforeTheSameKeyStrikesAgainOnItsLastInterval) {
  struct Case {
    const char* name;
    Bytes events;
    std::vector<std::string> notes;
  };
  const Case cases[] = {
      {"duration 2, again 2 later",
       fixture::ended({0x90, 60, 100, 2, 0x02, 0x90, 60, 100, 2, 0x04}),
       {"0 on 60", "735 off 60", "735 on 60", "1470 off 60"}},
      {"duration 0, again at the next interval",
       fixture::ended({0x90, 60, 100, 0, 0x01, 0x90, 60, 100, 0, 0x04}),
       {"0 on 60", "367 off 60", "367 on 60", "735 off 60"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Player p({c.events});
    p.sequencer.start(0);
    p.run(at(5));
    EXPECT_EQ(p.out.notes(), c.notes);
  }
}

TEST(Sequencer, SameKeyTwiceStaysQueuedAndTheFirstEndCutsBoth) {
  Player p({fixture::ended({0x90, 60, 100, 10, 0x02, 0x90, 60, 100, 10, 0x20})});
  p.sequencer.start(0);
  p.run(at(20));
  EXPECT_EQ(p.out.notes(),
            (std::vector<std::string>{"0 on 60", "735 on 60", "3675 off 60", "4410 off 60"}));
}

// The driver holds 32 notes: the 33rd ends the oldest one as it takes its slot,
// so nothing is left sounding, and the others end on their own time.
TEST(Sequencer, TheThirtyThirdNoteEndsTheOldestAndTakesItsSlot) {
  Bytes events;
  for (std::uint8_t key = 0; key < 33; ++key) events = events + Bytes{0x90, key, 100, 5};
  Player p({events + Bytes{0x10, 0xFF, 0x2F, 0x00}});
  p.sequencer.start(0);
  p.run(at(6));
  const std::vector<std::string> notes = p.out.notes();
  ASSERT_GE(notes.size(), 34u);
  EXPECT_EQ(notes[31], "0 on 31");
  EXPECT_EQ(notes[32], "0 off 0");
  EXPECT_EQ(notes[33], "0 on 32");
  EXPECT_EQ(p.out.count(0x80, 0), 1u);
  for (std::uint8_t key = 1; key < 33; ++key) EXPECT_EQ(p.out.count(0x80, key), 1u) << int(key);
  EXPECT_EQ(std::count(notes.begin(), notes.end(), std::to_string(at(5)) + " off 32"), 1);
}

TEST(Sequencer, Loops) {
  struct Case {
    const char* name;
    Bytes events;
    std::size_t notes;  // note-ons of key 60
  };
  const Bytes note = {0x90, 60, 100, 0, 0x01};
  const Bytes inner =
      Bytes{0xB0, kFor, 3} + Bytes{0x90, 62, 100, 0, 0x01} + Bytes{0xB0, kNext, 127};
  const Case cases[] = {
      {"FOR 3 plays the body three times", Bytes{0xB0, kFor, 3} + note + Bytes{0xB0, kNext, 127},
       3},
      {"FOR 1 plays it once", Bytes{0xB0, kFor, 1} + note + Bytes{0xB0, kNext, 64}, 1},
      {"nested: outer twice", Bytes{0xB0, kFor, 2} + note + inner + Bytes{0xB0, kNext, 127}, 2},
      {"BREAK is ignored",
       Bytes{0xB0, kFor, 2} + note + Bytes{0xB0, kNext, 0} + Bytes{0xB0, kNext, 127}, 2},
      {"NEXT without FOR is ignored", note + Bytes{0xB0, kNext, 127}, 1},
      {"a fifth FOR is ignored",
       Bytes{0xB0, kFor, 2, 0xB0, kFor, 2, 0xB0, kFor, 2, 0xB0, kFor, 2, 0xB0, kFor, 2} + note +
           Bytes{0xB0, kNext, 127, 0xB0, kNext, 127, 0xB0, kNext, 127, 0xB0, kNext, 127, 0xB0,
                 kNext, 127},
       16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Player p({c.events + Bytes{0xFF, 0x2F, 0x00}});
    p.sequencer.start(0);
    p.run(at(100));
    EXPECT_EQ(p.out.count(0x90, 60), c.notes);
    EXPECT_EQ(p.sequencer.status(), audio::kStatusEnded);
  }
  Player nested({Bytes{0xB0, kFor, 2} + note + inner + Bytes{0xB0, kNext, 127, 0xFF, 0x2F, 0}});
  nested.sequencer.start(0);
  nested.run(at(100));
  EXPECT_EQ(nested.out.count(0x90, 62), 6u);
}

TEST(Sequencer, ForeverLoopsNeverEnd) {
  const Bytes forever = {0xB0, kFor, 0, 0x90, 60, 100, 1, 0x04, 0xB0, kNext, 127, 0xFF, 0x2F, 0};
  Player p({forever});
  p.sequencer.start(0);
  p.run(at(200) - 1);
  EXPECT_EQ(p.sequencer.status(), audio::kStatusPlaying);
  EXPECT_FALSE(p.sequencer.ran_away());
  EXPECT_EQ(p.out.count(0x90, 60), 50u);  // intervals 0, 4, ... 196
}

// A loop with no interval in it would hold the clock for ever: past the bound
// the driver stops reading the sequence, releases its notes and plays on
// silent, its status still 1 (it never reaches its end), so the viewer
// restarts nothing. Music below the bound plays all its events at once.
TEST(Sequencer, ASequenceThatNeverWaitsIsStoppedAtTheBound) {
  const int bound = audio::Sequencer::kMaxEventsPerInterval;
  Bytes chord;
  for (int i = 0; i < bound - 1; ++i)
    chord = chord + Bytes{0xB0, 7, static_cast<std::uint8_t>(i % 128)};
  struct Case {
    const char* name;
    Bytes events;
    bool ran_away;
    std::size_t sent_at_once;  // messages at frame 0, the release included
  };
  const Case cases[] = {
      {"a program change and a note, for ever",
       Bytes{0xB0, kFor, 0, 0xC0, 0, 0x90, 60, 100, 0, 0xB0, kNext, 127, 0xFF, 0x2F, 0}, true,
       // FOR, then 341 passes: programs, notes, the 309 that give up a slot,
       // then the release: the 32 still held, sustain and all notes off
       341 + 341 + 309 + 32 + 32},
      {"an empty body, for ever", Bytes{0xB0, kFor, 0, 0xB0, kNext, 127, 0xFF, 0x2F, 0}, true, 32},
      {"127 passes of ten notes",
       [] {
         Bytes body = Bytes{0xB0, kFor, 127};
         for (std::uint8_t k = 0; k < 10; ++k) body = body + Bytes{0x90, k, 100, 0};
         return body + Bytes{0xB0, kNext, 127, 0x01, 0xFF, 0x2F, 0};
       }(),
       true, 0},
      {"one event under the bound, then the end", chord + Bytes{0x01, 0xFF, 0x2F, 0}, false,
       static_cast<std::size_t>(bound - 1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Player p({c.events});
    p.sequencer.start(0);
    EXPECT_EQ(p.sequencer.ran_away(), c.ran_away);
    EXPECT_EQ(p.sequencer.status(), audio::kStatusPlaying);
    if (c.sent_at_once != 0) {
      EXPECT_EQ(p.out.messages.size(), c.sent_at_once);
    }
    const std::size_t sent = p.out.messages.size();
    p.run(at(600));
    if (!c.ran_away) {
      EXPECT_EQ(p.sequencer.status(), audio::kStatusEnded);
      continue;
    }
    EXPECT_EQ(p.out.messages.size(), sent) << "read on after the bound";
    EXPECT_EQ(p.sequencer.status(), audio::kStatusPlaying);
    std::size_t on = 0, off = 0;
    for (const auto& m : p.out.messages) {
      on += (m.status & 0xF0) == 0x90;
      off += (m.status & 0xF0) == 0x80;
    }
    EXPECT_EQ(on, off) << "a note left sounding";
  }
}

// While the synthesizer is not ready the music's clock stands still: what
// starts meanwhile plays from its first event once it is let go.
TEST(Sequencer, HeldTheClockStandsStill) {
  Player p({fixture::ended({0xC0, 19, 0x90, 60, 100, 2, 0x03, 0x90, 62, 100, 1, 0x02})});
  p.sequencer.hold(true);
  p.sequencer.start(0);
  EXPECT_EQ(p.sequencer.status(), audio::kStatusPlaying);
  p.run(at(100));
  EXPECT_TRUE(p.out.messages.empty());
  EXPECT_EQ(p.sequencer.status(), audio::kStatusPlaying);
  const std::uint64_t from = p.out.frame;
  p.sequencer.hold(false);
  p.run(at(10));
  EXPECT_EQ(p.out.notes(), (std::vector<std::string>{std::to_string(from) + " on 60",
                                                     std::to_string(from + at(2)) + " off 60",
                                                     std::to_string(from + at(3)) + " on 62",
                                                     std::to_string(from + at(4)) + " off 62"}));
  EXPECT_EQ(p.out.messages.front().status, 0xC0);
  EXPECT_EQ(p.out.messages.front().frame, from);
  EXPECT_EQ(p.sequencer.status(), audio::kStatusEnded);

  // Stopped while held, nothing of it plays later.
  Player q({fixture::ended({0x90, 60, 100, 2, 0x03})});
  q.sequencer.hold(true);
  q.sequencer.start(0);
  q.sequencer.stop();
  q.sequencer.hold(false);
  q.run(at(10));
  EXPECT_EQ(q.out.count(0x90, 60), 0u);
}

// The tools play a sequence through the driver's own sequencer, skipping its
// waits, to say where it would never wait or crowd the 32 slots.
TEST(SequencerSurvey, FindsWhereItNeverWaitsAndWhereItCrowdsTheSlots) {
  using Crowding = audio::Sequencer::Crowding;
  const auto chord = [](std::uint8_t channel, int count, std::uint8_t duration) {
    Bytes out;
    for (int k = 0; k < count; ++k)
      out = out + Bytes{static_cast<std::uint8_t>(0x90 | channel), static_cast<std::uint8_t>(k),
                        100, duration};
    return out;
  };
  const Bytes end = {0xFF, 0x2F, 0};
  const Bytes never_waits = Bytes{0xB0, kFor, 0, 0xC0, 0, 0x90, 60, 100, 0, 0xB0, kNext, 127};
  const Bytes two_seconds = {0x7F, 0x71};  // 240 intervals
  struct Case {
    const char* name;
    Bytes events;
    std::optional<std::uint64_t> runaway;
    std::optional<Crowding> crowded;
    bool complete;
  };
  const Case cases[] = {
      {"a plain song", chord(0, 32, 60) + Bytes{0x78} + end, {}, {}, true},
      {"for ever, with time in it",
       Bytes{0xB0, kFor, 0} + chord(0, 10, 3) + Bytes{0x04, 0xB0, kNext, 127} + end,
       {},
       {},
       true},
      // Its notes crowd the slots too, before the bound stops it.
      {"a loop with no interval in it", never_waits + end, 0, Crowding{0, 0}, true},
      {"the same after two seconds", two_seconds + never_waits + end, 240, Crowding{240, 0}, true},
      {"33 notes at once, on channel 4",
       two_seconds + chord(3, 33, 10) + Bytes{0x20} + end,
       {},
       Crowding{240, 3},
       true},
      // 11 notes of 25 intervals every 10: 22 held at the second pass, 33 at the third.
      {"crowded on a later pass",
       Bytes{0xB0, kFor, 0, 0x0A} + chord(1, 11, 25) + Bytes{0xB0, kNext, 127} + end,
       {},
       Crowding{30, 1},
       true},
      {"too long to play through",
       Bytes{0xB0, kFor,  127,  0xB0, kFor,  127, 0xB0, kFor,  127,   0xB0,
             kFor, 127,   0x90, 60,   100,   0,   0x01, 0xB0,  kNext, 127,
             0xB0, kNext, 127,  0xB0, kNext, 127, 0xB0, kNext, 127} +
           end,
       {},
       {},
       false},
  };
  constexpr std::uint64_t kBudget = 100000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes image = fixture::xdir_cat({c.events});
    const auto sequences = audio::xmi::parse_image(image.data(), image.size());
    const audio::Sequencer::Survey survey = audio::Sequencer::survey(sequences[0], kBudget);
    EXPECT_EQ(survey.runaway, c.runaway);
    EXPECT_EQ(survey.crowded.has_value(), c.crowded.has_value());
    if (survey.crowded && c.crowded) {
      EXPECT_EQ(survey.crowded->interval, c.crowded->interval);
      EXPECT_EQ(survey.crowded->channel, c.crowded->channel);
    }
    EXPECT_EQ(survey.complete, c.complete);
    EXPECT_LE(survey.events, kBudget + audio::Sequencer::kMaxEventsPerInterval);
    if (!c.runaway) continue;
    // Played in time, it stops on the same interval.
    Player p({c.events});
    p.sequencer.start(0);
    p.run(at(*c.runaway));
    EXPECT_TRUE(p.sequencer.ran_away());
    if (*c.runaway > 0) {
      Player q({c.events});
      q.sequencer.start(0);
      q.run(at(*c.runaway) - 1);
      EXPECT_FALSE(q.sequencer.ran_away());
    }
  }
}

TEST(Sequencer, ControllersOfTheDriverStayOutOfTheSynth) {
  Bytes events;
  for (std::uint8_t c : {110, 111, 112, 113, 114, 118, 119, 120})
    events = events + Bytes{0xB2, c, 100};
  events =
      events + Bytes{0xB2, 115, 5,    0xB2, 7,    100,  // 115: the next value comes from a table
                     0xB2, 7,   90,   0xB2, 10,   30,   // later controllers as given
                     0xC2, 19,  0xE2, 0,    0x50, 0xD2, 40, 0xA2, 60, 1, 0xFF, 0x2F, 0};
  Player p({events});
  p.sequencer.start(0);
  std::vector<std::string> sent;
  for (const auto& m : p.out.messages) {
    char text[16];
    std::snprintf(text, sizeof text, "%02X %d %d", m.status, m.d1, m.d2);
    sent.emplace_back(text);
  }
  sent.resize(7);  // the release at the end follows
  EXPECT_EQ(sent, (std::vector<std::string>{"B2 7 0", "B2 7 90", "B2 10 30", "C2 19 0", "E2 0 80",
                                            "D2 40 0", "A2 60 1"}));
}

TEST(Sequencer, StatusAndRelease) {
  Player p({fixture::ended({0x90, 60, 100, 50, 0x91, 61, 100, 50, 0x05}),
            fixture::ended({0x90, 70, 100, 2, 0x0A})});
  EXPECT_EQ(p.sequencer.status(), audio::kStatusStopped);  // registered only
  EXPECT_EQ(p.sequencer.sequence_count(), 2u);

  p.sequencer.start(0);
  EXPECT_EQ(p.sequencer.status(), audio::kStatusPlaying);
  p.run(at(5) - 1);
  EXPECT_EQ(p.sequencer.status(), audio::kStatusPlaying);
  p.run(1);
  EXPECT_EQ(p.sequencer.status(), audio::kStatusEnded);
  // The end released both held notes, then sustain and all notes on every channel.
  EXPECT_EQ(p.out.count(0x80, 60) + p.out.count(0x81, 61), 2u);
  for (std::uint8_t ch = 0; ch < 16; ++ch) {
    EXPECT_EQ(p.out.count(static_cast<std::uint8_t>(0xB0 | ch), 64), 1u);
    EXPECT_EQ(p.out.count(static_cast<std::uint8_t>(0xB0 | ch), 123), 1u);
  }
  p.sequencer.stop();
  EXPECT_EQ(p.sequencer.status(), audio::kStatusStopped);

  // A stop mid-note releases it and is never status 2.
  p.sequencer.start(1);
  p.run(10);
  p.sequencer.stop();
  EXPECT_EQ(p.out.count(0x80, 70), 1u);
  p.run(at(20));
  EXPECT_EQ(p.sequencer.status(), audio::kStatusStopped);
  EXPECT_EQ(p.out.count(0x80, 70), 1u);

  // An absent sequence plays nothing and stays stopped.
  const std::size_t before = p.out.messages.size();
  p.sequencer.start(2);
  p.run(at(20));
  EXPECT_EQ(p.sequencer.status(), audio::kStatusStopped);
  EXPECT_EQ(p.out.messages.size(), before);

  // Registering another image stops what plays.
  p.sequencer.start(0);
  p.sequencer.load({});
  EXPECT_EQ(p.sequencer.status(), audio::kStatusStopped);
  EXPECT_EQ(p.out.count(0x80, 60), 2u);
}

TEST(Sequencer, RestartPlaysFromTheTopOnTheSampleClock) {
  Player p({fixture::ended({0x90, 60, 100, 1, 0x02})});
  p.sequencer.start(0);
  p.run(1000);
  ASSERT_EQ(p.sequencer.status(), audio::kStatusEnded);
  p.sequencer.start(0);  // at frame 1000: its intervals count from here
  p.run(1000);
  EXPECT_EQ(p.out.notes(),
            (std::vector<std::string>{"0 on 60", "367 off 60", "1000 on 60", "1367 off 60"}));
}

TEST(Sequencer, DamagedImagesPlayWithoutHanging) {
  const Bytes good =
      fixture::xdir_cat({fixture::ended({0xB0, kFor, 0, 0x90, 60, 100, 3, 0x02, 0xB0, kNext, 127}),
                         fixture::ended({0xC0, 5, 0x90, 61, 100, 0x81, 0x00, 0x03})});
  std::uint32_t seed = 7;
  auto next = [&seed] { return seed = seed * 1103515245u + 12345u, seed >> 8; };
  for (int round = 0; round < 300; ++round) {
    Bytes image = good;
    for (int i = 0; i < 3; ++i) image[next() % image.size()] = static_cast<std::uint8_t>(next());
    Recorder out;
    audio::Sequencer sequencer(out);
    sequencer.load(audio::xmi::parse_image(image.data(), image.size()));
    std::vector<float> buffer(2 * 4096);
    for (std::uint16_t s = 0; s < 3; ++s) {
      sequencer.start(s);
      for (int i = 0; i < 4; ++i) sequencer.render(buffer.data(), 4096);
      EXPECT_LE(sequencer.status(), audio::kStatusEnded);
    }
  }
}

}  // namespace
