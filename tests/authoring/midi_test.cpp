#include "authoring/midi.h"

#include <gtest/gtest.h>

#include <functional>
#include <tuple>

#include "authoring/xmi.h"
#include "platform/audio/xmi_parser.h"
#include "tests/support/smf_fixture.h"
#include "tests/support/xmi_fixture.h"

namespace authoring {
namespace {

using Bytes = std::vector<std::uint8_t>;
using fixture::chunk;

Bytes cat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

using fixture::smf;

// A note as the XMI stream holds it.
using Note = std::tuple<std::uint32_t, int, int, int,
                        std::uint32_t>;  // time, status, key, velocity, duration

std::vector<Note> notes_of(const Bytes& events) {
  const XmiEvents decoded = decode_xmi_events(events);
  EXPECT_EQ(decoded.error, "");
  std::vector<Note> notes;
  for (const XmiEvent& e : decoded.events) {
    if ((e.status & 0xF0) == 0x90)
      notes.emplace_back(e.time, e.status, e.data[0], e.data[1], e.duration);
  }
  return notes;
}

std::vector<Note> platform_notes(const Bytes& image, std::size_t sequence) {
  const auto sequences = audio::xmi::parse_image(image.data(), image.size());
  EXPECT_GT(sequences.size(), sequence);
  std::vector<Note> notes;
  std::uint32_t now = 0;
  for (const auto& e : sequences.at(sequence)) {
    if (e.kind == audio::xmi::Event::Kind::wait) now += e.value;
    if (e.kind == audio::xmi::Event::Kind::note)
      notes.emplace_back(now, e.status, e.d1, e.d2, e.value);
  }
  return notes;
}

// Two tracks, 96 ticks a quarter; the tempo doubles after one second.
Bytes two_track_song() {
  const Bytes tempo = {0,    0xFF, 0x51, 3,    0x07, 0xA1, 0x20,         // 500000 us at 0
                       0x81, 0x40, 0xFF, 0x51, 3,    0x03, 0xD0, 0x90};  // 250000 us at 192
  const Bytes notes = {0,    0xC0, 5,                                    // program change at 0
                       0,    0x90, 60, 100,                              // C on at 0
                       0x60, 0x80, 60, 0,                                // off at 96: half a second
                       0x60, 0x91, 64, 90,   // E on, channel 2, at 192: one second
                       0x60, 64,   0,        // running status, velocity 0: off at 288
                       0,    0x90, 67, 80};  // G never ends: held to the end
  return smf(1, 96, {tempo, notes});
}

TEST(MidiToXmi, NotesKeepTheirTimesAndLengthsInIntervals) {
  const auto sequences = xmi_events_from_smf(two_track_song(), "song.mid");
  ASSERT_EQ(sequences.size(), 1u);
  const std::vector<Note> expected = {
      {0, 0x90, 60, 100, 60}, {120, 0x91, 64, 90, 30}, {150, 0x90, 67, 80, 0}};
  EXPECT_EQ(notes_of(sequences[0]), expected);
  const XmiEvents decoded = decode_xmi_events(sequences[0]);
  EXPECT_TRUE(decoded.ended);
  EXPECT_EQ(decoded.events.front().status, 0xC0);
  EXPECT_EQ(decoded.events.back().time, 150u);  // the end
  // No meta event but the end; no running status.
  for (const XmiEvent& e : decoded.events) {
    if (e.status == 0xFF) {
      EXPECT_EQ(e.data[0], 0x2F);
    }
  }
  EXPECT_EQ(platform_notes(xmi_from_sequences(sequences), 0), expected);
}

// Tempo changes every 10 ticks, with a note at each: every time is the exact
// sum over the segments before it (looked up, not walked, since a long file
// holds thousands of changes).
TEST(MidiToXmi, ManyTempoChangesAddUpExactly) {
  Bytes track;
  std::vector<std::uint32_t> want;
  std::uint64_t scaled = 0;  // microseconds times ppqn
  for (int k = 0; k < 60; ++k) {
    const std::uint32_t tempo = k % 3 == 0 ? 250000 : k % 3 == 1 ? 1000000 : 333333;
    track = cat(track, {k == 0 ? std::uint8_t{0} : std::uint8_t{10}, 0xFF, 0x51, 3,
                        static_cast<std::uint8_t>(tempo >> 16),
                        static_cast<std::uint8_t>(tempo >> 8), static_cast<std::uint8_t>(tempo)});
    track = cat(track, {0, 0x90, 60, 100, 0, 0x80, 60, 0});
    want.push_back(static_cast<std::uint32_t>((scaled * 120 + 48000000) / 96000000));
    scaled += std::uint64_t{10} * tempo;
  }
  const auto sequences = xmi_events_from_smf(smf(0, 96, {track}), "tempos.mid");
  ASSERT_EQ(sequences.size(), 1u);
  std::vector<std::uint32_t> got;
  for (const Note& n : notes_of(sequences[0])) got.push_back(std::get<0>(n));
  EXPECT_EQ(got, want);
}

TEST(MidiToXmi, LongWaitsAndSmpteTime) {
  // 25 frames of 40 ticks: 1000 ticks a second; 3 s is 360 intervals.
  const Bytes track = {0, 0x90, 50, 1, 0x97, 0x38, 0x80, 50, 0};
  const auto sequences = xmi_events_from_smf(smf(0, 0xE728, {track}), "smpte.mid");
  ASSERT_EQ(sequences.size(), 1u);
  EXPECT_EQ(notes_of(sequences[0]), (std::vector<Note>{{0, 0x90, 50, 1, 360}}));
  // The wait to the end is written as counts below 80h: 127 + 127 + 106.
  const Bytes tail(sequences[0].end() - 6, sequences[0].end());
  EXPECT_EQ(tail, (Bytes{0x7F, 0x7F, 0x6A, 0xFF, 0x2F, 0x00}));
}

TEST(MidiToXmi, SeveralFilesMakeOneImageWithEvenChunks) {
  const Bytes one = smf(0, 96, {{0, 0x90, 60, 100, 0x60, 0x80, 60, 0}});
  std::vector<Bytes> all;
  for (const Bytes& file : {one, two_track_song(), one}) {
    for (auto& s : xmi_events_from_smf(file, "f.mid")) all.push_back(s);
  }
  // A type-2 file gives one sequence per track.
  for (auto& s : xmi_events_from_smf(smf(2, 96, {{0, 0x90, 1, 1}, {0, 0x90, 2, 2}}), "t2.mid")) {
    all.push_back(s);
  }
  const Bytes image = xmi_from_sequences(all);
  const XmiImage parsed = parse_xmi(image);
  EXPECT_EQ(parsed.error, "");
  EXPECT_EQ(parsed.info_count, 5);
  ASSERT_EQ(parsed.sequences.size(), 5u);
  EXPECT_EQ(std::get<2>(notes_of(parsed.sequences[4].events).at(0)), 2);
  // Walk every chunk: each length is even.
  std::size_t checked = 0;
  std::function<void(std::size_t, std::size_t)> walk = [&](std::size_t at, std::size_t end) {
    while (at + 8 <= end) {
      const std::string id(image.begin() + static_cast<std::ptrdiff_t>(at),
                           image.begin() + static_cast<std::ptrdiff_t>(at + 4));
      const std::size_t length = std::size_t{image[at + 4]} << 24 |
                                 std::size_t{image[at + 5]} << 16 |
                                 std::size_t{image[at + 6]} << 8 | image[at + 7];
      EXPECT_EQ(length % 2, 0u) << id << " at " << at;
      ++checked;
      if (id == "FORM" || id == "CAT ") walk(at + 12, at + 8 + length);
      at += 8 + length;
    }
  };
  walk(0, image.size());
  EXPECT_EQ(checked, 3u + 2 * 5);  // XDIR, INFO, CAT, then FORM and EVNT for each
  for (std::size_t s = 0; s < 5; ++s) EXPECT_EQ(platform_notes(image, s), notes_of(all[s])) << s;
}

TEST(XmiToMidi, NotesComeBackAtTheSameIntervals) {
  const auto sequences = xmi_events_from_smf(two_track_song(), "song.mid");
  const Bytes mid = smf_from_xmi_events(sequences[0]);
  // 60 ticks a quarter at 500000 us: one tick per interval.
  EXPECT_EQ(Bytes(mid.begin() + 12, mid.begin() + 14), (Bytes{0, 60}));
  const auto again = xmi_events_from_smf(mid, "again.mid");
  ASSERT_EQ(again.size(), 1u);
  EXPECT_EQ(notes_of(again[0]), notes_of(sequences[0]));
  EXPECT_EQ(again[0], sequences[0]);
}

TEST(XmiToMidi, NotesOfNoLengthStayOfNoLength) {
  // 60 ticks a quarter at the default tempo: one tick per interval.
  const Bytes song =
      smf(0, 60, {{0,  0x90, 60, 100, 0,  0x80, 60, 0,     // no length at 0
                   10, 0x90, 62, 100, 10, 0x80, 62, 0,     // 10 intervals at 10
                   0,  0x90, 64, 90,  0,  0x90, 64, 80,    // two strokes of one key at 20:
                   0,  0x80, 64, 0,   5,  0x80, 64, 0}});  // no length, then 5
  const auto sequences = xmi_events_from_smf(song, "song.mid");
  ASSERT_EQ(sequences.size(), 1u);
  const std::vector<Note> expected = {
      {0, 0x90, 60, 100, 0}, {10, 0x90, 62, 100, 10}, {20, 0x90, 64, 90, 0}, {20, 0x90, 64, 80, 5}};
  EXPECT_EQ(notes_of(sequences[0]), expected);
  // The extracted Standard MIDI file must not turn them into notes held to the end.
  const auto again = xmi_events_from_smf(smf_from_xmi_events(sequences[0]), "again.mid");
  ASSERT_EQ(again.size(), 1u);
  EXPECT_EQ(notes_of(again[0]), expected);
}

// `count` controller changes, each after a delay of 0FFFFFFFh ticks.
Bytes many_long_delays(int count) {
  Bytes track;
  for (int i = 0; i < count; ++i) track = cat(track, {0xFF, 0xFF, 0xFF, 0x7F, 0xB0, 7, 100});
  return smf(0, 0x7FFF, {track});
}

TEST(MidiToXmi, ALongSequenceFitsUpToWhatTheViewerLoads) {
  // 60 ticks a quarter at the default tempo: one tick per interval, and one
  // wait byte per 127 intervals.
  auto song = [](std::uint32_t ticks) {
    const Bytes delay = {static_cast<std::uint8_t>(0x80 | (ticks >> 21 & 0x7F)),
                         static_cast<std::uint8_t>(0x80 | (ticks >> 14 & 0x7F)),
                         static_cast<std::uint8_t>(0x80 | (ticks >> 7 & 0x7F)),
                         static_cast<std::uint8_t>(ticks & 0x7F)};
    return smf(0, 60, {cat(cat({0, 0x90, 60, 100}, delay), {0x80, 60, 0})});
  };
  const auto fits = xmi_events_from_smf(song(127 * 60000), "long.mid");
  ASSERT_EQ(fits.size(), 1u);
  EXPECT_EQ(notes_of(fits[0]), (std::vector<Note>{{0, 0x90, 60, 100, 127 * 60000}}));
  EXPECT_THROW(xmi_events_from_smf(song(127 * 66000), "long.mid"), std::runtime_error);
}

TEST(MidiToXmi, RefusesFilesThatDoNotParse) {
  struct Case {
    const char* name;
    Bytes file;
    const char* words;
  };
  Bytes cut = two_track_song();
  cut.resize(cut.size() - 12);
  const Case cases[] = {
      {"not MIDI", {'R', 'I', 'F', 'F', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, "no MThd header"},
      {"format 3", smf(3, 96, {{}}), "format 3"},
      {"data without status", smf(0, 96, {{0, 60, 100}}), "without a status byte"},
      {"cut track", cut, "runs past its track"},
      {"division 0", smf(0, 0, {{}}), "division of 0"},
      {"SMPTE frames of no ticks", smf(0, 0xE700, {{}}), "SMPTE division of 0 ticks"},
      // XMI cannot hold them: the music driver would take them for status bytes.
      {"data byte 85h", smf(0, 96, {{0, 0x90, 60, 0x85}}), "data byte 85h at offset 25"},
      {"data byte after running status", smf(0, 96, {{0, 0xB0, 7, 100, 0, 7, 0x85}}),
       "data byte 85h at offset 28 after status B0h"},
      // 44 bytes: one delay of 0FFFFFFFh at the slowest tempo, one tick a quarter.
      {"absurd delay",
       smf(0, 1,
           {{0, 0xFF, 0x51, 3, 0xFF, 0xFF, 0xFF, 0, 0x90, 60, 100, 0xFF, 0xFF, 0xFF, 0x7F, 0x80, 60,
             0}}),
       "over the 65535 the viewer loads"},
      {"delays past any tempo", many_long_delays(2100), "delays add up to more than"},
  };
  for (const Case& c : cases) {
    try {
      xmi_events_from_smf(c.file, "bad.mid");
      ADD_FAILURE() << c.name;
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find("bad.mid: "), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.words), std::string::npos)
          << c.name << ": " << e.what();
    }
  }
}

TEST(XmiReader, AcceptsTheThreeShapesAndReportsDamage) {
  const Bytes nine = {0x90, 60, 100, 10, 0x05, 0x05, 0xFF, 0x2F, 0x00};  // an odd length
  const Bytes form = chunk("FORM", cat({'X', 'M', 'I', 'D'}, chunk("EVNT", nine)));
  const Bytes form_unpadded =
      chunk("FORM", cat({'X', 'M', 'I', 'D'}, chunk("EVNT", nine, false)), false);
  struct Case {
    const char* name;
    Bytes image;
    std::size_t sequences;
    const char* error;  // a piece of it, or "" for none
  };
  const Case cases[] = {
      {"bare FORM", form, 1, ""},
      {"CAT alone", chunk("CAT ", cat(cat({'X', 'M', 'I', 'D'}, form), form)), 2, ""},
      {"XDIR and CAT",
       cat(chunk("FORM", cat({'X', 'D', 'I', 'R'}, chunk("INFO", {1, 0}))),
           chunk("CAT ", cat({'X', 'M', 'I', 'D'}, form))),
       1, ""},
      {"unpadded odd chunks",
       chunk("CAT ", cat(cat({'X', 'M', 'I', 'D'}, form_unpadded), form_unpadded)), 2, ""},
      {"garbage", {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0}, 0, "no CAT XMID or FORM XMID"},
      {"too short", {'F', 'O'}, 0, "too short"},
      // The music driver keeps a sequence without events, so the numbers after it hold.
      {"no EVNT", chunk("FORM", cat({'X', 'M', 'I', 'D'}, chunk("TIMB", {0, 0}))), 1, "no EVNT"},
      {"no EVNT, then a sequence",
       chunk("CAT ", cat(cat({'X', 'M', 'I', 'D'},
                             chunk("FORM", cat({'X', 'M', 'I', 'D'}, chunk("TIMB", {0, 0})))),
                         form)),
       2, "sequence 0 has no EVNT"},
      {"cut event", chunk("FORM", cat({'X', 'M', 'I', 'D'}, chunk("EVNT", {0x90, 60}))), 1,
       "cut short"},
      {"no end", chunk("FORM", cat({'X', 'M', 'I', 'D'}, chunk("EVNT", {0x90, 60, 1, 2}))), 1,
       "no end-of-track"},
      {"length past the image", Bytes(form.begin(), form.end() - 4), 1, "runs past"},
      // The driver walks on past the CAT and into FORMs of other types.
      {"a sequence after the CAT",
       cat(cat(chunk("FORM", cat({'X', 'D', 'I', 'R'}, chunk("INFO", {1, 0}))),
               chunk("CAT ", cat({'X', 'M', 'I', 'D'}, form))),
           form),
       2, ""},
      {"a FORM of another type holding one",
       chunk("CAT ",
             cat(cat({'X', 'M', 'I', 'D'}, chunk("FORM", cat({'A', 'B', 'C', 'D'}, form))), form)),
       2, ""},
      // The driver stops at an id it cannot read; the message shows it escaped.
      {"control bytes in an id",
       cat(chunk("\x01\x02"
                 "AB",
                 {0, 0}),
           form),
       0, "it begins with '\\x01\\x02AB'"},
      // Found by fuzzing: bytes that are no chunk id inside the CAT, then a sequence.
      {"no chunk id, then a sequence",
       chunk("CAT ", cat(cat({'X', 'M', 'I', 'D'}, {'F', 'O', 0xD2, 'M', 0, 0, 0, 2, 1, 2}), form)),
       0, "no CAT XMID or FORM XMID"},
      // Found by fuzzing: a stray byte before a sequence, which the driver steps over.
      {"stray byte before a sequence",
       chunk("CAT ", cat(cat(cat({'X', 'M', 'I', 'D'}, form), {'*'}), form)), 2, ""},
  };
  for (const Case& c : cases) {
    const XmiImage image = parse_xmi(c.image);
    EXPECT_EQ(image.sequences.size(), c.sequences) << c.name;
    // A section names its sequence by number: the tool counts as the driver does.
    EXPECT_EQ(audio::xmi::parse_image(c.image.data(), c.image.size()).size(), c.sequences)
        << c.name;
    if (*c.error == '\0') {
      EXPECT_EQ(image.error, "") << c.name;
    } else {
      EXPECT_NE(image.error.find(c.error), std::string::npos) << c.name << ": " << image.error;
    }
  }
}

// Of two EVNT chunks the driver plays the first; so does the reader.
TEST(XmiReader, KeepsTheFirstOfTwoEventChunks) {
  const Bytes nine = {0x90, 60, 100, 10, 0x05, 0x05, 0xFF, 0x2F, 0x00};
  const Bytes xmid = {'X', 'M', 'I', 'D'};
  const Bytes other = {0x91, 62, 90, 5, 0xFF, 0x2F, 0x00};
  const XmiImage two =
      parse_xmi(chunk("FORM", cat(xmid, cat(chunk("EVNT", nine), chunk("EVNT", other)))));
  ASSERT_EQ(two.sequences.size(), 1u);
  EXPECT_EQ(two.sequences[0].events, nine);
}

}  // namespace
}  // namespace authoring
