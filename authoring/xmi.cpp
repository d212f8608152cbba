/*
 * Reads XMI music images, decodes their event streams and reports what would go wrong in playing
 * them. parse_xmi splits an image into sequences and runs decode_xmi_events over each to find
 * faults, keeping the first message in the image instead of throwing. play_through_xmi surveys the
 * same bytes with the player's own sequencer, and describe turns each of its notes into a
 * sentence.
 */
#include "authoring/xmi.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "authoring/printable.h"
#include "i18n/translate.h"
#include "platform/audio/sequencer.h"
#include "platform/audio/xmi_parser.h"

namespace authoring {
namespace {

using Span = std::span<const std::uint8_t>;

// Chunk lengths are big-endian. The caller makes sure that four bytes are there.
std::uint32_t be32(Span in, std::size_t at) {
  return std::uint32_t{in[at]} << 24 | std::uint32_t{in[at + 1]} << 16 |
         std::uint32_t{in[at + 2]} << 8 | in[at + 3];
}

// Some seconds of playing for every sequence of a real image, skipping the waits.
constexpr std::uint64_t kPlayThroughEvents = std::uint64_t{1} << 22;

// "1:02.50": where an author finds it in a MIDI editor.
std::string clock_time(std::uint64_t interval) {
  // 6250 hundredths print as 1:02.50: 6250 / 6000 = 1 minute, 62 % 60 = 2 seconds and 50 over.
  const std::uint64_t hundredths = interval * 100 / kXmiIntervalsPerSecond;
  char text[32];
  std::snprintf(text, sizeof text, "%llu:%02llu.%02llu",
                static_cast<unsigned long long>(hundredths / 6000),
                static_cast<unsigned long long>(hundredths / 100 % 60),
                static_cast<unsigned long long>(hundredths % 100));
  return text;
}

// The first fault is the one worth reading; later ones often follow from it.
void report(XmiImage& image, const std::string& what) {
  if (image.error.empty()) image.error = what;
}

}  // namespace

XmiImage parse_xmi(Span in) {
  XmiImage image;
  if (in.size() < 8) {
    report(image, i18n::format(_("too short for an XMI image (%zu bytes)"), in.size()));
    return image;
  }
  // The directory is optional. Its count starts at byte 20, after FORM and its length, XDIR, INFO
  // and its length, so 22 bytes are needed.
  if (in.size() >= 22 && std::memcmp(in.data(), "FORM", 4) == 0 &&
      std::memcmp(in.data() + 8, "XDIR", 4) == 0 && std::memcmp(in.data() + 12, "INFO", 4) == 0 &&
      be32(in, 16) >= 2) {
    // Unlike the chunk lengths around it, the count is little-endian.
    image.info_count = in[20] | in[21] << 8;
  }
  // The music driver's own walk, so every command numbers sequences as the viewer does.
  for (const audio::xmi::Form& f : audio::xmi::forms(in.data(), in.size())) {
    // Taken before the push, so messages number sequences from 0 in the order they are stored.
    const std::size_t which = image.sequences.size();
    XmiSequence seq;
    if (f.clipped) {
      report(image,
             i18n::format(_("sequence %zu: a chunk runs past the end of what holds it"), which));
    }
    if (f.timbres != nullptr) seq.timb.assign(f.timbres, f.timbres + f.timbres_length);
    if (f.events == nullptr) {
      // The music driver keeps it as a silent sequence, so the numbers after it hold.
      report(image, i18n::format(_("sequence %zu has no EVNT chunk"), which));
    } else {
      seq.events.assign(f.events, f.events + f.events_length);
      const XmiEvents decoded = decode_xmi_events(seq.events);
      if (!decoded.error.empty())
        report(image, i18n::format(_("sequence %zu: %s"), which, decoded.error.c_str()));
    }
    image.sequences.push_back(std::move(seq));
  }
  if (image.sequences.empty()) {
    // The size test at the top guarantees the four bytes quoted here.
    const std::string begins =
        escape_bytes(std::string_view(reinterpret_cast<const char*>(in.data()), 4));
    report(image,
           i18n::format(_("no CAT XMID or FORM XMID chunk (it begins with '%s')"), begins.c_str()));
  }
  return image;
}

// Walks the stream once, adding up time and collecting events until the end-of-track event or the
// first fault. On a fault the events decoded so far stay in the result beside the error.
XmiEvents decode_xmi_events(Span in) {
  XmiEvents out;
  std::uint32_t now = 0;
  std::size_t at = 0;
  // Reads a MIDI variable-length number, 7 bits a byte, with the high bit set on all but the last:
  // 81 00 gives 1 << 7 | 0 = 128. A fourth byte that still asks for more is a failure.
  auto quantity = [&](std::uint32_t& v) {
    v = 0;
    for (int n = 0; n < 4; ++n) {
      if (at >= in.size()) return false;
      const std::uint8_t b = in[at++];
      v = v << 7 | (b & 0x7F);
      if ((b & 0x80) == 0) return true;
    }
    return false;
  };
  auto take = [&](std::size_t n, std::vector<std::uint8_t>& data) {
    if (at + n > in.size()) return false;
    data.insert(data.end(), in.begin() + static_cast<std::ptrdiff_t>(at),
                in.begin() + static_cast<std::ptrdiff_t>(at + n));
    at += n;
    return true;
  };
  while (at < in.size() && !out.ended) {
    const std::uint8_t b = in[at];
    if (b < 0x80) {
      // Delays are plain bytes below 80h that add up, not variable-length numbers: 7F 05 waits 127
      // + 5 = 132 intervals.
      now += b;
      ++at;
      continue;
    }
    const std::size_t start = at++;
    XmiEvent e;
    e.time = now;
    e.status = b;
    bool ok = true;
    switch (b & 0xF0) {
      case 0x80:
      case 0x90:
        // In XMI a note carries its length right after key and velocity, so no separate note-off
        // has to be matched to it.
        ok = take(2, e.data) && quantity(e.duration);
        break;
      case 0xA0:
      case 0xB0:
      case 0xE0:
        ok = take(2, e.data);
        break;
      case 0xC0:
      case 0xD0:
        ok = take(1, e.data);
        break;
      default:
        if (b == 0xF0 || b == 0xF7) {
          std::uint32_t n = 0;
          ok = quantity(n) && take(n, e.data);
        } else if (b == 0xFF) {
          std::uint32_t n = 0;
          // The meta type goes in first, so data[0] is the type and the payload follows; the
          // length itself is not stored.
          ok = take(1, e.data) && quantity(n) && take(n, e.data);
          if (ok && e.data[0] == 0x2F) out.ended = true;
        } else {
          out.error = i18n::format(_("unknown status byte %d at offset %zu"), b, start);
          return out;
        }
    }
    if (!ok) {
      out.error = i18n::format(_("event at offset %zu is cut short"), start);
      return out;
    }
    // Only channel messages are held to 7-bit data. System exclusive and meta payloads may contain
    // any byte.
    if (e.status < 0xF0) {
      for (std::uint8_t d : e.data) {
        if (d >= 0x80) {
          out.error = i18n::format(_("data byte above 7Fh in the event at offset %zu"), start);
          return out;
        }
      }
    }
    out.events.push_back(std::move(e));
  }
  if (!out.ended) out.error = _("no end-of-track event");
  return out;
}

std::vector<XmiPlayNote> play_through_xmi(Span image) {
  using audio::Sequencer;
  std::vector<XmiPlayNote> notes;
  // One allowance covers the whole image. Each sequence surveyed uses up part of it, and once it
  // is spent the remaining sequences are not surveyed.
  std::uint64_t budget = kPlayThroughEvents;
  const std::vector<audio::xmi::Sequence> sequences =
      audio::xmi::parse_image(image.data(), image.size());
  for (std::size_t k = 0; k < sequences.size() && budget > 0; ++k) {
    const Sequencer::Survey survey = Sequencer::survey(sequences[k], budget);
    // Limited to what is left, since the unsigned budget would otherwise wrap to a huge value.
    budget -= std::min(budget, survey.events);
    // A sequence gives one note at most, and a runaway loop comes before crowding.
    if (survey.runaway) {
      notes.push_back({k, true, *survey.runaway, 0});
    } else if (survey.crowded) {
      // Channels count from 0 in the survey and from 1 in the message.
      notes.push_back({k, false, survey.crowded->interval, survey.crowded->channel + 1});
    }
  }
  return notes;
}

std::string sequence_name(const std::string& file, std::size_t sequence) {
  return i18n::format(_("%s: sequence %zu"), file.c_str(), sequence);
}

std::string describe(const XmiPlayNote& note, const std::string& name) {
  using audio::Sequencer;
  const std::string when = clock_time(note.interval);
  if (note.fault) {
    return i18n::format(_("%s never waits: at %s it plays more than %d events in one interval (a "
                          "loop with no time in it), and the viewer stops it there"),
                        name.c_str(), when.c_str(), Sequencer::kMaxEventsPerInterval);
  }
  return i18n::format(
      _("%s has %d notes at once at %s (MIDI channel %d): the viewer holds %d and ends the oldest "
        "early"),
      name.c_str(), Sequencer::kMaxNotes + 1, when.c_str(), note.channel, Sequencer::kMaxNotes);
}

}  // namespace authoring
