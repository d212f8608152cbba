/*
 * Converts Standard MIDI files to XMI event data and back. On the way in, SmfReader turns each
 * track into events with absolute ticks, the tracks that sound together are merged in tick order,
 * and Clock maps ticks to 120 Hz intervals. sequence_from then writes waits and events, folding
 * each note-off into the duration of its note-on; xmi_from_sequences wraps the finished sequences
 * in chunks. On the way out, decoded notes are split into on and off events again, sorted, and
 * written with delta times. Input that cannot be converted ends in SmfReader::fail, which throws.
 */
#include "authoring/midi.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <stdexcept>

#include "authoring/xmi.h"
#include "i18n/translate.h"

namespace authoring {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Span = std::span<const std::uint8_t>;

// Keeps tick times times the slowest tempo (FFFFFFh us) inside 64 bits.
constexpr std::uint64_t kMaxTicks = std::uint64_t{1} << 39;

// `digits` is the least width, filled with zeros: hex(0x85, 2) gives "85h". 24 characters hold the
// 16 digits of any 64-bit value, the h and the 0 byte.
std::string hex(std::uint64_t v, int digits) {
  char text[24];
  std::snprintf(text, sizeof text, "%0*llXh", digits, static_cast<unsigned long long>(v));
  return text;
}

// Stands on its own: a running status is already filled in, and the length that a meta or F0h/F7h
// event had in the file is dropped, since data.size() holds it.
struct SmfEvent {
  std::uint64_t tick = 0;
  std::size_t order = 0;  // merge order: track, then place in it
  std::uint8_t status = 0;
  Bytes data;  // channel data bytes; for metas the type, then the data
};

// The end-of-track event is not stored in `events`, but its tick counts in `end`, so silence after
// the last note is kept.
struct SmfTrack {
  std::vector<SmfEvent> events;
  std::uint64_t end = 0;  // tick of its last event
};

// Holds a view of the bytes and a reference to the name, so both must outlive it. Offsets count
// from the start of the file, not of a track.
class SmfReader {
 public:
  SmfReader(Span in, const std::string& name) : in_(in), name_(name) {}

  [[noreturn]] void fail(const std::string& what) const {
    throw std::runtime_error(
        i18n::format(_("%s: not a usable Standard MIDI file: %s"), name_.c_str(), what.c_str()));
  }
  std::uint32_t be(std::size_t at, int bytes) const {
    if (at + static_cast<std::size_t>(bytes) > in_.size()) fail(_("it ends early"));
    std::uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) v = v << 8 | in_[at + static_cast<std::size_t>(i)];
    return v;
  }
  // Seven bits a byte, highest group first; a set top bit says another byte follows. 81h 48h gives
  // 1 * 128 + 72 = 200. `at` moves past the bytes read, and the limit of 4 bytes keeps the value
  // below 2^28.
  std::uint32_t quantity(std::size_t& at, std::size_t end) const {
    std::uint32_t v = 0;
    for (int n = 0; n < 4; ++n) {
      if (at >= end) fail(_("a variable-length number runs past its track"));
      const std::uint8_t b = in_[at++];
      v = v << 7 | (b & 0x7F);
      if ((b & 0x80) == 0) return v;
    }
    fail(_("a variable-length number is longer than 4 bytes"));
  }

  // Reads until the end-of-track event or the end of the chunk, so a track without that event is
  // accepted. `order` runs on from one track to the next, which lets the merge put events of one
  // tick in track order.
  SmfTrack track(std::size_t at, std::size_t end, std::size_t& order) const {
    SmfTrack t;
    std::uint64_t tick = 0;
    std::uint8_t running = 0;
    while (at < end) {
      tick += quantity(at, end);
      // Tested at each event: the sum before was within the limit and a delay is below 2^28, so
      // `tick` cannot wrap before it is caught.
      if (tick > kMaxTicks)
        fail(i18n::format(_("its delays add up to more than %llu ticks"),
                          static_cast<unsigned long long>(kMaxTicks)));
      if (at >= end) fail(_("a track ends inside an event"));
      SmfEvent e;
      e.tick = tick;
      e.order = order++;
      std::uint8_t status = in_[at];
      // Running status: the byte is already the first data byte, so `at` stays on it and the last
      // channel status is used again.
      if (status < 0x80) {
        if (running == 0) fail(_("a data byte without a status byte"));
        status = running;
      } else {
        ++at;
      }
      e.status = status;
      std::size_t n = 0;
      if (status == 0xFF) {
        if (at >= end) fail(_("a meta event is cut short"));
        e.data.push_back(in_[at++]);
        n = quantity(at, end);
      } else if (status == 0xF0 || status == 0xF7) {
        n = quantity(at, end);
      } else if (status >= 0xF0) {
        fail(i18n::format(_("status byte %d inside a track"), status));
      } else {
        // Only channel messages set this; meta and F0h/F7h events leave it as it was.
        running = status;
        // Program change (Cxh) and channel pressure (Dxh) carry one data byte, the other channel
        // messages two.
        n = (status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0 ? 1 : 2;
      }
      // Must come before subspan, whose behaviour is undefined when the range leaves the span.
      if (at + n > end) fail(_("an event runs past its track"));
      const Span data = in_.subspan(at, n);
      // XMI has no room for them: the music driver would read them as status bytes.
      const auto bad =
          std::find_if(data.begin(), data.end(), [](std::uint8_t b) { return b >= 0x80; });
      // Meta and F0h/F7h events are exempt because their data has an explicit length and may hold
      // any byte.
      if (status < 0xF0 && bad != data.end()) {
        const auto offset = at + static_cast<std::size_t>(bad - data.begin());
        fail(i18n::format(_("data byte %s at offset %zu after status %s (data bytes stop at 7Fh)"),
                          hex(*bad, 2).c_str(), offset, hex(status, 2).c_str()));
      }
      e.data.insert(e.data.end(), data.begin(), data.end());
      at += n;
      t.end = tick;
      // `end` is set just before, so the tick of the end-of-track event counts although the event
      // is dropped; sequence_from writes its own.
      if (status == 0xFF && e.data[0] == 0x2F) break;
      t.events.push_back(std::move(e));
    }
    return t;
  }

 private:
  Span in_;
  const std::string& name_;
};

// Ticks to 120 Hz intervals through a tempo map.
class Clock {
 public:
  // With the top bit set, the high byte is the negated frame rate and the low byte the ticks a
  // frame: E728h gives (256 - 231) * 40 = 1000 ticks a second, and tempo events are ignored. The
  // caller must have refused a low byte of 0, as a rate of 0 marks the tempo map as the one in
  // use. `events` must be in merged order for the last tempo at a tick to win.
  Clock(std::uint16_t division, const std::vector<SmfEvent>& events) {
    if (division & 0x8000) {
      const int fps = 256 - (division >> 8);
      smpte_ticks_per_second_ = static_cast<std::uint64_t>(fps) * (division & 0xFF);
      return;
    }
    ppqn_ = division;
    std::map<std::uint64_t, std::uint32_t> tempos;  // the last one at a tick wins
    for (const SmfEvent& e : events) {
      // The type byte and exactly three bytes of tempo; a tempo event of another length is passed
      // over.
      if (e.status == 0xFF && e.data.size() == 4 && e.data[0] == 0x51) {
        tempos[e.tick] = std::uint32_t{e.data[1]} << 16 | std::uint32_t{e.data[2]} << 8 | e.data[3];
      }
    }
    // Each segment starts with what the ones before add up to, so that a time
    // costs one search, not a walk over every tempo change before it.
    segments_.push_back({0, 500000, 0});
    for (const auto& [at, value] : tempos) {
      const Segment& last = segments_.back();
      segments_.push_back({at, value, last.scaled + (at - last.at) * last.tempo});
    }
  }

  // Rounds the absolute time to the nearest interval, so rounding errors do not add up from event
  // to event. At 480 ticks a quarter and 500000 us, 8 ticks make an interval: tick 3 gives 0 and
  // tick 4 gives 1.
  std::uint64_t intervals(std::uint64_t tick) const {
    if (smpte_ticks_per_second_ != 0) {
      return (tick * kXmiIntervalsPerSecond + smpte_ticks_per_second_ / 2) /
             smpte_ticks_per_second_;
    }
    // Microseconds times ppqn, summed exactly over the tempo segments: the
    // last one that starts before the tick.
    auto it = std::lower_bound(segments_.begin(), segments_.end(), tick,
                               [](const Segment& s, std::uint64_t t) { return s.at < t; });
    // Only tick 0 finds nothing before it and stays on the first segment, where the sum is 0. A
    // tempo that starts exactly at the tick is left out, as it has not added any time yet.
    if (it != segments_.begin()) --it;
    const std::uint64_t scaled = it->scaled + (tick - it->at) * it->tempo;
    // In two steps, so that scaled times 120 never overflows.
    const std::uint64_t per_interval = std::uint64_t{ppqn_} * 1000000;
    // ppqn * 1000000 is one second in scaled units, so `whole` counts seconds and `rest` is the
    // part of a second left over.
    const std::uint64_t whole = scaled / per_interval, rest = scaled % per_interval;
    return whole * kXmiIntervalsPerSecond +
           (rest * kXmiIntervalsPerSecond + per_interval / 2) / per_interval;
  }

 private:
  std::uint64_t smpte_ticks_per_second_ = 0;
  struct Segment {
    std::uint64_t at;      // tick where the tempo starts
    std::uint64_t tempo;   // microseconds a quarter
    std::uint64_t scaled;  // microseconds times ppqn up to `at`
  };
  std::uint32_t ppqn_ = 96;
  std::vector<Segment> segments_;
};

// The groups are found lowest first and written in reverse, with the top bit on all but the last:
// 200 stacks 48h, then 81h, and comes out as 81h 48h. Ten bytes hold any 64-bit value.
void put_quantity(Bytes& out, std::uint64_t v) {
  std::uint8_t stack[10];
  int n = 0;
  stack[n++] = static_cast<std::uint8_t>(v & 0x7F);
  while ((v >>= 7) != 0) stack[n++] = static_cast<std::uint8_t>(0x80 | (v & 0x7F));
  while (n > 0) out.push_back(stack[--n]);
}

// Must agree with put_interval_wait: a wait of 300 is 7Fh 7Fh 2Eh, so 300 / 127 = 2 and a
// remainder make 3 bytes; a wait of 0 takes none.
std::uint64_t wait_bytes(std::uint64_t wait) {
  return wait / 0x7F + (wait % 0x7F != 0 ? 1 : 0);
}

// The length of what put_quantity writes; 0 still takes one byte.
std::uint64_t quantity_bytes(std::uint64_t v) {
  std::uint64_t n = 1;
  while ((v >>= 7) != 0) ++n;
  return n;
}

// XMI waits are plain bytes below 80h that add up, not variable-length numbers. No wait writes
// nothing, so events at one time follow each other directly.
void put_interval_wait(Bytes& out, std::uint64_t wait) {
  for (; wait > 0x7F; wait -= 0x7F) out.push_back(0x7F);
  if (wait > 0) out.push_back(static_cast<std::uint8_t>(wait));
}

// `merged` must be sorted by tick, as a note-off is matched only with notes already seen. The
// steps are to pair the notes, sort, size the result, and then write it.
Bytes sequence_from(const std::vector<SmfEvent>& merged, std::uint64_t end_tick, const Clock& clock,
                    const SmfReader& in) {
  struct Out {
    std::uint64_t time;
    std::size_t order;
    std::uint8_t status;
    Bytes data;
    std::uint64_t duration;
  };
  std::vector<Out> out;
  std::map<int, std::deque<std::size_t>> held;  // channel << 8 | key -> notes, oldest first
  std::uint64_t end = clock.intervals(end_tick);
  for (const SmfEvent& e : merged) {
    const std::uint64_t now = clock.intervals(e.tick);
    const int kind = e.status & 0xF0;
    // Channel in the upper byte, note number in the lower: status 92h with note 3Ch gives 023Ch,
    // so the same note on two channels is kept apart.
    const int key = (e.status & 0x0F) << 8 | (e.data.empty() ? 0 : e.data[0]);
    // A note-on with velocity 0 is a note-off in MIDI and falls through to the next branch.
    // track() has made sure that both data bytes exist.
    if (kind == 0x90 && e.data[1] != 0) {
      // An index, not a pointer, because `out` may move its elements as it grows.
      held[key].push_back(out.size());
      out.push_back({now, e.order, e.status, e.data, 0});
    } else if (kind == 0x80 || kind == 0x90) {
      auto& notes = held[key];
      // The off ends the oldest note still held on this key; one that matches no held note is
      // dropped.
      if (!notes.empty()) {
        out[notes.front()].duration = now - out[notes.front()].time;
        notes.pop_front();
      }
    } else if (e.status != 0xFF) {
      out.push_back({now, e.order, e.status, e.data, 0});  // meta events play no part
    }
  }
  for (auto& [key, notes] : held) {
    for (std::size_t i : notes) out[i].duration = end - out[i].time;  // held to the end
  }
  for (const Out& o : out) end = std::max(end, o.time + o.duration);
  std::stable_sort(out.begin(), out.end(), [](const Out& a, const Out& b) {
    return a.time != b.time ? a.time < b.time : a.order < b.order;
  });

  // Long waits take one byte each 127 intervals: size it first, so an absurd
  // delay is refused before anything is allocated for it.
  std::uint64_t size = 3, at = 0;
  // This sum has to follow the writing loop below term by term: wait, status byte, data, then a
  // length or duration where one is written. The 3 it starts from is the closing FFh 2Fh 00h.
  for (const Out& o : out) {
    size += wait_bytes(o.time - at) + 1 + o.data.size();
    at = o.time;
    if (o.status == 0xF0 || o.status == 0xF7) size += quantity_bytes(o.data.size());
    if ((o.status & 0xF0) == 0x90) size += quantity_bytes(o.duration);
  }
  size += wait_bytes(end - at);
  if (size > kMaxXmiBytes) {
    in.fail(i18n::format(_("it lasts %llu s; as XMI it takes %llu bytes, over the %zu the viewer "
                           "loads"),
                         static_cast<unsigned long long>(end / kXmiIntervalsPerSecond),
                         static_cast<unsigned long long>(size), kMaxXmiBytes));
  }

  Bytes evnt;
  evnt.reserve(static_cast<std::size_t>(size));
  std::uint64_t now = 0;
  for (const Out& o : out) {
    put_interval_wait(evnt, o.time - now);
    now = o.time;
    evnt.push_back(o.status);
    // F0h and F7h events need their length written again, since the reader took it off; the
    // duration of a note goes after its data bytes instead.
    if (o.status == 0xF0 || o.status == 0xF7) put_quantity(evnt, o.data.size());
    evnt.insert(evnt.end(), o.data.begin(), o.data.end());
    if ((o.status & 0xF0) == 0x90) put_quantity(evnt, o.duration);
  }
  // Keeps the silence between the last event and the end of the sequence.
  put_interval_wait(evnt, end - now);
  for (std::uint8_t b : {0xFF, 0x2F, 0x00}) evnt.push_back(b);
  return evnt;
}

// `id` must have at least four characters; no 0 byte is written.
void put_id(Bytes& out, const char* id) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(id[i]));
}
void put_be32(Bytes& out, std::size_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

}  // namespace

std::vector<Bytes> xmi_events_from_smf(Span smf, const std::string& name) {
  SmfReader in(smf, name);
  // The 14 bytes cover the chunk header and the three fields read below.
  if (smf.size() < 14 || std::memcmp(smf.data(), "MThd", 4) != 0) in.fail(_("no MThd header"));
  const std::uint32_t header = in.be(4, 4);
  if (header < 6) in.fail(_("its header is too short"));
  const std::uint32_t format = in.be(8, 2), count = in.be(10, 2);
  const auto division = static_cast<std::uint16_t>(in.be(12, 2));
  if (format > 2) in.fail(i18n::format(_("format %u"), format));
  if (division == 0) in.fail(_("a time division of 0"));
  if ((division & 0x8000) != 0 && (division & 0xFF) == 0)
    in.fail(_("an SMPTE division of 0 ticks a frame"));
  std::vector<SmfTrack> tracks;
  std::size_t order = 0;
  // Stops at the declared number of tracks or when no chunk header fits any more; fewer tracks
  // than declared are accepted. Chunks that are not MTrk are skipped and do not count.
  for (std::size_t at = 8 + header; at + 8 <= smf.size() && tracks.size() < count;) {
    const std::uint32_t length = in.be(at + 4, 4);
    // A chunk that claims more than the file holds is cut at the end of the file.
    const std::size_t end = std::min<std::size_t>(at + 8 + length, smf.size());
    if (std::memcmp(&smf[at], "MTrk", 4) == 0) tracks.push_back(in.track(at + 8, end, order));
    at = end;
  }
  if (tracks.empty()) in.fail(_("no tracks"));

  std::vector<Bytes> sequences;
  auto merge = [&](std::span<const SmfTrack> group) {
    std::vector<SmfEvent> merged;
    std::uint64_t end = 0;
    for (const SmfTrack& t : group) {
      merged.insert(merged.end(), t.events.begin(), t.events.end());
      end = std::max(end, t.end);
    }
    std::stable_sort(merged.begin(), merged.end(), [](const SmfEvent& a, const SmfEvent& b) {
      return a.tick != b.tick ? a.tick < b.tick : a.order < b.order;
    });
    // The clock is built from the merged events, so a tempo in one track of a type 1 file holds
    // for all of them, while each track of a type 2 file has its own tempo map.
    sequences.push_back(sequence_from(merged, end, Clock(division, merged), in));
  };
  if (format == 2) {
    for (std::size_t k = 0; k < tracks.size(); ++k) merge(std::span(tracks).subspan(k, 1));
  } else {
    merge(tracks);
  }
  return sequences;
}

Bytes xmi_from_sequences(const std::vector<Bytes>& events) {
  Bytes out;
  put_id(out, "FORM");
  // The XDIR id, the header of the INFO chunk and its two bytes of count.
  put_be32(out, 4 + 8 + 2);
  put_id(out, "XDIR");
  put_id(out, "INFO");
  put_be32(out, 2);
  // The count is stored low byte first, unlike the chunk lengths, which are high byte first.
  out.push_back(static_cast<std::uint8_t>(events.size()));
  out.push_back(static_cast<std::uint8_t>(events.size() >> 8));
  Bytes cat;
  for (const Bytes& e : events) {
    // Chunk lengths stay even: a trailing wait after the end is never read.
    const std::size_t length = e.size() + e.size() % 2;
    put_id(cat, "FORM");
    // Counts the XMID id, the EVNT header and the padded data: 5 bytes of events are stored as 6,
    // and the FORM length is 4 + 8 + 6 = 18.
    put_be32(cat, 4 + 8 + length);
    put_id(cat, "XMID");
    put_id(cat, "EVNT");
    put_be32(cat, length);
    cat.insert(cat.end(), e.begin(), e.end());
    if (e.size() % 2 != 0) cat.push_back(0);
  }
  put_id(out, "CAT ");
  // The chunks are gathered in `cat` first because their total length has to stand before them.
  put_be32(out, 4 + cat.size());
  put_id(out, "XMID");
  out.insert(out.end(), cat.begin(), cat.end());
  return out;
}

// Gives every note an off event at its time plus its duration, sorts all events by time, and
// writes the differences as delta times.
Bytes smf_from_xmi_events(Span events) {
  const XmiEvents decoded = decode_xmi_events(events);
  struct Timed {
    std::uint64_t time;
    // At one time: note-offs first, so a repeated key is struck anew; then the
    // other events; then the offs of notes of no length, after their own ons.
    int rank;
    std::size_t order;
    Bytes bytes;
  };
  std::vector<Timed> timed;
  std::uint64_t end = 0;
  for (const XmiEvent& e : decoded.events) {
    end = std::max<std::uint64_t>(end, e.time);
    // Its time has already counted towards `end`; a single new end-of-track event is written there
    // after the loop.
    if (e.status == 0xFF && !e.data.empty() && e.data[0] == 0x2F) continue;
    Bytes b{e.status};
    if (e.status == 0xFF) {
      b.push_back(e.data[0]);
      // The type byte stands before the length and is not counted in it.
      put_quantity(b, e.data.size() - 1);
      b.insert(b.end(), e.data.begin() + 1, e.data.end());
    } else if (e.status == 0xF0 || e.status == 0xF7) {
      put_quantity(b, e.data.size());
      b.insert(b.end(), e.data.begin(), e.data.end());
    } else {
      b.insert(b.end(), e.data.begin(), e.data.end());
    }
    const bool note = (e.status & 0xF0) == 0x90 || (e.status & 0xF0) == 0x80;
    if (note) {
      b[0] = static_cast<std::uint8_t>(0x90 | (e.status & 0x0F));
      const std::uint64_t off = std::uint64_t{e.time} + e.duration;
      // The off is added before its on, so `order` alone would put it first. For a note of no
      // length rank 2 puts it after the on; with a duration, rank 0 puts it ahead of a note that
      // starts when this one ends.
      timed.push_back(
          {off, e.duration == 0 ? 2 : 0, timed.size(),
           Bytes{static_cast<std::uint8_t>(0x80 | (e.status & 0x0F)), e.data[0], 0x40}});
      end = std::max(end, off);
    }
    timed.push_back({e.time, 1, timed.size(), std::move(b)});
  }
  std::stable_sort(timed.begin(), timed.end(), [](const Timed& a, const Timed& b) {
    if (a.time != b.time) return a.time < b.time;
    if (a.rank != b.rank) return a.rank < b.rank;
    return a.order < b.order;
  });

  Bytes track;
  // A delta time of 0, then the tempo event with its three bytes, high byte first: 07A120h is
  // 500000.
  for (std::uint8_t b : {0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20})
    track.push_back(b);  // 500000 us
  std::uint64_t now = 0;
  for (const Timed& t : timed) {
    // Every event is written with its status byte, without running status, so the sort can place
    // any event after any other.
    put_quantity(track, t.time - now);
    now = t.time;
    track.insert(track.end(), t.bytes.begin(), t.bytes.end());
  }
  // The delta time of the end-of-track event, which keeps any silence after the last event.
  put_quantity(track, end - now);
  for (std::uint8_t b : {0xFF, 0x2F, 0x00}) track.push_back(b);

  Bytes out;
  put_id(out, "MThd");
  put_be32(out, 6);
  for (std::uint8_t b : {0, 0, 0, 1, 0, 60}) out.push_back(b);  // type 0, one track, 60 a quarter
  put_id(out, "MTrk");
  put_be32(out, track.size());
  out.insert(out.end(), track.begin(), track.end());
  return out;
}

}  // namespace authoring
