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

// Port: a loop with no interval inside would hold the clock forever; past this many
// events in one interval the rest waits for the next one.
constexpr int kMaxEventsPerInterval = 1 << 12;

std::uint64_t interval_start(std::uint64_t k) {
  return k * kFramesPerTwoIntervals / 2;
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
  status_ = kStatusPlaying;
  play_events();
}

void Sequencer::stop() {
  if (status_ == kStatusPlaying) release_all();
  current_ = nullptr;
  status_ = kStatusStopped;
}

void Sequencer::render(float* out, std::size_t frames) {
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
      out_.send(static_cast<std::uint8_t>(0x80 | note.channel), note.key, 0);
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
  wait_ = 1;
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
  const std::uint8_t channel = e.status & 0x0F;
  out_.send(e.status, e.d1, e.d2);
  if (e.d2 == 0) return;  // velocity 0 is already its own note-off
  // The oldest slot gives way without a note-off, as in the driver.
  Note* slot = std::find_if(notes_.begin(), notes_.end(), [](const Note& n) { return !n.held; });
  if (slot == notes_.end()) {
    slot = std::min_element(notes_.begin(), notes_.end(),
                            [](const Note& a, const Note& b) { return a.order < b.order; });
  }
  *slot = Note{true, channel, e.d1, e.value, note_order_++};
}

void Sequencer::release_all() {
  for (Note& note : notes_) {
    if (note.held) out_.send(static_cast<std::uint8_t>(0x80 | note.channel), note.key, 0);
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

}  // namespace audio
