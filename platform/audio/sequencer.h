// The music driver's sequencer: 120 intervals a second on the sample clock,
// held notes with durations, FOR/NEXT loops and the driver's status word.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/audio/midi_out.h"
#include "platform/audio/xmi_parser.h"

namespace audio {

constexpr std::uint16_t kStatusStopped = 0;
constexpr std::uint16_t kStatusPlaying = 1;
constexpr std::uint16_t kStatusEnded = 2;

class Sequencer {
 public:
  static constexpr int kMaxNotes = 32;
  static constexpr int kMaxLoops = 4;
  // Port: the most events one interval plays. Real music stays far below; a
  // sequence that asks for more never waits (a loop with no interval in it), and
  // the driver stops reading it there, its notes released, its status still 1.
  static constexpr int kMaxEventsPerInterval = 1024;

  explicit Sequencer(MidiOut& out) : out_(out) {}

  // Replaces the registered image; what was playing stops.
  void load(std::vector<xmi::Sequence> sequences);
  std::size_t sequence_count() const { return sequences_.size(); }
  // Plays sequence `number` from the next rendered frame on; its first events
  // sound at once. An absent sequence leaves the music stopped and silent.
  void start(std::uint16_t number);
  void stop();
  std::uint16_t status() const { return status_; }
  // While held the music's clock stands still: a sequence started meanwhile
  // keeps its first events, and everything after, for when it is let go.
  void hold(bool held) { held_ = held; }
  // The sequence playing, or last played, ran past kMaxEventsPerInterval.
  bool ran_away() const { return ran_away_; }

  // Renders `frames` of the synthesizer, playing each interval at its frame.
  void render(float* out, std::size_t frames);

  // A note that found every slot held and took the oldest one's.
  struct Crowding {
    std::uint64_t interval = 0;  // since the sequence started
    std::uint8_t channel = 0;    // the new note's
  };
  // What playing a sequence through shows, as this driver plays it.
  struct Survey {
    std::optional<std::uint64_t> runaway;  // the interval that ran past the bound
    std::optional<Crowding> crowded;       // the first note that took a held slot
    bool complete = true;                  // false: too long to play through
    std::uint64_t events = 0;              // events played
  };
  // Plays it through without a synthesizer, skipping the waits, until its end,
  // until all it holds and plays repeats, or until it has played `most_events`.
  static Survey survey(const xmi::Sequence& sequence, std::uint64_t most_events);

 private:
  struct Note {
    bool held = false;
    std::uint8_t channel = 0;
    std::uint8_t key = 0;
    std::uint32_t remaining = 0;
    std::uint64_t order = 0;
  };
  struct Loop {
    std::size_t body = 0;      // first event after the FOR
    std::uint16_t passes = 0;  // passes left; 0 = forever
    bool operator==(const Loop&) const = default;
  };
  // All that decides what plays next, held notes oldest first: at a wait, the
  // same state gives the same music from there on.
  struct Held {
    std::uint8_t channel = 0;
    std::uint8_t key = 0;
    std::uint32_t remaining = 0;
    bool operator==(const Held&) const = default;
  };
  struct State {
    std::size_t pos = 0;
    std::array<Loop, kMaxLoops> loops{};
    int loop_depth = 0;
    std::array<bool, 16> indirect{};
    std::array<Held, kMaxNotes> held{};  // the rest stay zero
    bool operator==(const State&) const = default;
  };

  void interval();
  void play_events();
  void controller(const xmi::Event& e);
  void add_note(const xmi::Event& e);
  void release_all();
  void end();
  // The survey's step: the whole wait at once, then the events after it.
  void skip_wait();
  State state() const;

  MidiOut& out_;
  std::vector<xmi::Sequence> sequences_;
  const xmi::Sequence* current_ = nullptr;
  std::size_t pos_ = 0;
  std::uint32_t wait_ = 0;
  std::uint16_t status_ = kStatusStopped;
  bool held_ = false;
  bool first_events_due_ = false;  // started while held
  bool ran_away_ = false;
  std::array<Note, kMaxNotes> notes_{};
  std::uint64_t note_order_ = 0;
  std::array<Loop, kMaxLoops> loops_{};
  int loop_depth_ = 0;
  std::array<bool, 16> indirect_{};  // controller 115 seen on the channel
  std::uint64_t frame_ = 0;          // frames since the sequence started
  std::uint64_t interval_ = 0;       // intervals since the sequence started
  std::uint64_t events_played_ = 0;
  std::optional<Crowding> crowded_;
};

}  // namespace audio
