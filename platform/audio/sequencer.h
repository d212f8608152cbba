// The music driver's sequencer: 120 intervals a second on the sample clock,
// held notes with durations, FOR/NEXT loops and the driver's status word.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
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

  explicit Sequencer(MidiOut& out) : out_(out) {}

  // Replaces the registered image; what was playing stops.
  void load(std::vector<xmi::Sequence> sequences);
  std::size_t sequence_count() const { return sequences_.size(); }
  // Plays sequence `number` from the next rendered frame on; its first events
  // sound at once. An absent sequence leaves the music stopped and silent.
  void start(std::uint16_t number);
  void stop();
  std::uint16_t status() const { return status_; }

  // Renders `frames` of the synthesizer, playing each interval at its frame.
  void render(float* out, std::size_t frames);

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
  };

  void interval();
  void play_events();
  void controller(const xmi::Event& e);
  void add_note(const xmi::Event& e);
  void release_all();
  void end();

  MidiOut& out_;
  std::vector<xmi::Sequence> sequences_;
  const xmi::Sequence* current_ = nullptr;
  std::size_t pos_ = 0;
  std::uint32_t wait_ = 0;
  std::uint16_t status_ = kStatusStopped;
  std::array<Note, kMaxNotes> notes_{};
  std::uint64_t note_order_ = 0;
  std::array<Loop, kMaxLoops> loops_{};
  int loop_depth_ = 0;
  std::array<bool, 16> indirect_{};  // controller 115 seen on the channel
  std::uint64_t frame_ = 0;          // frames since the sequence started
  std::uint64_t interval_ = 0;       // intervals since the sequence started
};

}  // namespace audio
