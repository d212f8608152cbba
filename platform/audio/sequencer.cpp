// XMI sequencing as the resident driver did it.
#include "platform/audio/sequencer.h"

#include <algorithm>
#include <utility>

namespace audio {
namespace {

// 44,100 / 120 = 367.5 frames an interval: interval k starts at frame k * 735 / 2.
constexpr std::uint64_t kFramesPerTwoIntervals = 735;

// The sequencer's own controllers; the synth never sees them.
constexpr std::uint8_t kChannelLock = 110;
constexpr std::uint8_t kChannelProtect = 111;
constexpr std::uint8_t kVoiceProtect = 112;
constexpr std::uint8_t kTimbreProtect = 113;
constexpr std::uint8_t kPatchBank = 114;
constexpr std::uint8_t kIndirect = 115;
constexpr std::uint8_t kFor = 116;
constexpr std::uint8_t kNext = 117;
constexpr std::uint8_t kClearBeat = 118;
constexpr std::uint8_t kCallback = 119;
constexpr std::uint8_t kBranchMarker = 120;

constexpr std::uint8_t kSustain = 64;
constexpr std::uint8_t kAllNotesOff = 123;

std::uint64_t interval_start(std::uint64_t k) {
  return k * kFramesPerTwoIntervals / 2;
}

std::uint8_t note_off(std::uint8_t channel) {
  return static_cast<std::uint8_t>(0x80 | channel);
}

}  // namespace

void Sequencer::load(std::vector<xmi::Sequence> sequences) {
  stop();
  sequences_ = std::move(sequences);
}

void Sequencer::start(std::uint16_t number) {
  stop();
  if (number >= sequences_.size()) return;
  current_ = &sequences_[number];
  pos_ = 0;
  wait_ = 0;
  loop_depth_ = 0;
  indirect_.fill(false);
  frame_ = 0;
  interval_ = 0;
  ran_away_ = false;
  events_played_ = 0;
  crowded_.reset();
  status_ = kStatusPlaying;
  if (held_) {
    first_events_due_ = true;
    return;
  }
  play_events();
}

void Sequencer::stop() {
  if (status_ == kStatusPlaying) release_all();
  current_ = nullptr;
  status_ = kStatusStopped;
  first_events_due_ = false;
}

void Sequencer::render(float* out, std::size_t frames) {
  if (held_) {
    out_.render(out, frames);
    return;
  }
  if (first_events_due_) {
    first_events_due_ = false;
    play_events();
  }
  while (frames > 0) {
    std::size_t n = frames;
    if (status_ == kStatusPlaying) {
      n = static_cast<std::size_t>(
          std::min<std::uint64_t>(n, interval_start(interval_ + 1) - frame_));
    }
    out_.render(out, n);
    out += 2 * n;
    frames -= n;
    if (status_ != kStatusPlaying) continue;
    frame_ += n;
    if (frame_ == interval_start(interval_ + 1)) {
      ++interval_;
      interval();
    }
  }
}

void Sequencer::interval() {
  for (Note& note : notes_) {
    if (!note.held) continue;
    if (note.remaining <= 1) {
      out_.send(note_off(note.channel), note.key, 0);
      note.held = false;
    } else {
      --note.remaining;
    }
  }
  if (wait_ > 0 && --wait_ == 0) play_events();
}

void Sequencer::play_events() {
  for (int budget = kMaxEventsPerInterval; budget > 0; --budget) {
    const xmi::Event& e = (*current_)[pos_];
    ++events_played_;
    switch (e.kind) {
      case xmi::Event::Kind::wait:
        ++pos_;
        wait_ = e.value;
        return;
      case xmi::Event::Kind::note:
        ++pos_;
        add_note(e);
        break;
      case xmi::Event::Kind::message:
        ++pos_;
        if ((e.status & 0xF0) == 0xB0) {
          controller(e);
        } else {
          out_.send(e.status, e.d1, e.d2);
        }
        break;
      case xmi::Event::Kind::end:
        end();
        return;
    }
  }
  // Port: the driver would have looped here for ever. Nothing more is read;
  // the clock runs on and the status stays 1, so the viewer restarts nothing.
  ran_away_ = true;
  wait_ = 0;
  release_all();
}

void Sequencer::controller(const xmi::Event& e) {
  const std::uint8_t channel = e.status & 0x0F;
  std::uint8_t value = e.d2;
  if (indirect_[channel]) {
    value = 0;  // there is no application table to take it from
    indirect_[channel] = false;
  }
  switch (e.d1) {
    case kIndirect:
      indirect_[channel] = true;
      return;
    case kFor:
      if (loop_depth_ < kMaxLoops) loops_[static_cast<std::size_t>(loop_depth_++)] = {pos_, value};
      return;
    case kNext: {
      if (value < 64 || loop_depth_ == 0) return;  // BREAK was ignored by the driver
      Loop& loop = loops_[static_cast<std::size_t>(loop_depth_ - 1)];
      if (loop.passes == 0 || --loop.passes > 0) {
        pos_ = loop.body;
      } else {
        --loop_depth_;
      }
      return;
    }
    // Locking only matters with several sequences at once; we play one.
    case kChannelLock:
    case kChannelProtect:
    case kVoiceProtect:
    case kTimbreProtect:
    case kPatchBank:
    case kClearBeat:
    case kCallback:
    case kBranchMarker:
      return;
    default:
      out_.send(e.status, e.d1, value);
  }
}

void Sequencer::add_note(const xmi::Event& e) {
  if (e.d2 == 0) {  // velocity 0 is already its own note-off
    out_.send(e.status, e.d1, e.d2);
    return;
  }
  const std::uint8_t channel = e.status & 0x0F;
  Note* slot = std::find_if(notes_.begin(), notes_.end(), [](const Note& n) { return !n.held; });
  if (slot == notes_.end()) {
    slot = std::min_element(notes_.begin(), notes_.end(),
                            [](const Note& a, const Note& b) { return a.order < b.order; });
    // Port: the driver gave the oldest slot up without its note-off, which left
    // that note sounding until the music stopped.
    out_.send(note_off(slot->channel), slot->key, 0);
    if (!crowded_) crowded_ = Crowding{interval_, channel};
  }
  out_.send(e.status, e.d1, e.d2);
  *slot = Note{true, channel, e.d1, e.value, note_order_++};
}

void Sequencer::release_all() {
  for (Note& note : notes_) {
    if (note.held) out_.send(note_off(note.channel), note.key, 0);
    note.held = false;
  }
  for (std::uint8_t channel = 0; channel < 16; ++channel) {
    out_.send(static_cast<std::uint8_t>(0xB0 | channel), kSustain, 0);
    out_.send(static_cast<std::uint8_t>(0xB0 | channel), kAllNotesOff, 0);
  }
}

void Sequencer::end() {
  release_all();
  current_ = nullptr;
  status_ = kStatusEnded;
}

void Sequencer::skip_wait() {
  // As `wait_` intervals would: a note of duration d ends at its d-th, 0 at the first.
  const std::uint32_t k = wait_;
  for (Note& note : notes_) {
    if (!note.held) continue;
    if (std::max<std::uint32_t>(note.remaining, 1) <= k) {
      note.held = false;
    } else {
      note.remaining -= k;
    }
  }
  interval_ += k;
  wait_ = 0;
  play_events();
}

Sequencer::State Sequencer::state() const {
  State s;
  s.pos = pos_;
  s.loops = loops_;
  s.loop_depth = loop_depth_;
  s.indirect = indirect_;
  std::array<const Note*, kMaxNotes> held{};
  std::size_t count = 0;
  for (const Note& note : notes_) {
    if (note.held) held[count++] = &note;
  }
  std::sort(held.begin(), held.begin() + static_cast<std::ptrdiff_t>(count),
            [](const Note* a, const Note* b) { return a->order < b->order; });
  for (std::size_t i = 0; i < count; ++i) {
    s.held[i] = Held{held[i]->channel, held[i]->key, held[i]->remaining};
  }
  return s;
}

Sequencer::Survey Sequencer::survey(const xmi::Sequence& sequence, std::uint64_t most_events) {
  class Silence final : public MidiOut {
   public:
    void send(std::uint8_t, std::uint8_t, std::uint8_t) override {}
    void render(float* out, std::size_t frames) override { std::fill_n(out, 2 * frames, 0.0f); }
  };
  Silence silence;
  Sequencer s(silence);
  s.load(std::vector<xmi::Sequence>{sequence});
  s.start(0);
  const auto playing = [&s] { return s.status_ == kStatusPlaying && !s.ran_away_; };
  // Brent's cycle finding over the states at each wait: the first repeat
  // ends it, for from there on the music only plays again what it played.
  State saved = s.state();
  std::uint64_t power = 1, steps = 0;
  bool repeated = false;
  while (playing() && s.events_played_ < most_events) {
    s.skip_wait();
    if (!playing()) break;
    const State now = s.state();
    ++steps;
    if (now == saved) {
      repeated = true;
      break;
    }
    if (steps == power) {
      saved = now;
      power *= 2;
      steps = 0;
    }
  }
  Survey out;
  if (s.ran_away_) out.runaway = s.interval_;
  out.crowded = s.crowded_;
  out.complete = repeated || !playing();
  out.events = s.events_played_;
  return out;
}

}  // namespace audio
