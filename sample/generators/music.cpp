// Composes the music of issue 1 as Standard MIDI files, one loop each: the
// menu theme and the section themes. Each loop is a chord progression played
// by a bass, a pad, an arpeggio, a lead and drums on channel 10 (General MIDI),
// and ends on a bar line so that it restarts seamlessly.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "generator.h"

namespace {

constexpr int kPpq = 96;          // ticks a quarter note
// 24 ticks, which makes a bar 384. The voices shorten their notes by 4 to 8 ticks, so even a note
// of one step keeps a positive length.
constexpr int kStep = kPpq / 4;   // a sixteenth
constexpr int kBar = 16 * kStep;  // 4/4
// The status byte counts channels from 0, so channel 10 is stored as 9. On it the key chooses the
// drum, not a pitch.
constexpr int kDrums = 9;         // channel 10
constexpr int kKick = 36, kSnare = 38, kClap = 39, kHat = 42, kOpenHat = 46, kCrash = 49;
constexpr int kTomLow = 45, kTomMid = 47, kTomHigh = 50, kRide = 51, kShaker = 70;

struct Chord {
  int root;                // MIDI note of the root, around the third octave
  std::vector<int> tones;  // intervals from the root
};

// Semitones above the root. Triads have three entries and sevenths four, so one tone number can
// fall on different degrees: tone 3 is the octave over kMinor but the seventh over kMinor7.
const std::vector<int> kMinor{0, 3, 7};
const std::vector<int> kMajor{0, 4, 7};
const std::vector<int> kMinor7{0, 3, 7, 10};
const std::vector<int> kMajor7{0, 4, 7, 11};
const std::vector<int> kDominant7{0, 4, 7, 10};
const std::vector<int> kSus4{0, 5, 7};

// One voice of the arrangement: which channel and sound, and how it plays.
struct Part {
  int channel;
  int program;  // General MIDI, from 0
  int volume;
  int pan;
  int reverb;
};

// songs() fills this by position, so a field moved here must be moved in each entry there. The
// four pattern strings are read at steps 0 to 15 without a length check and need 16 characters
// each.
struct Song {
  const char* file;
  const char* name;
  int bpm;
  std::vector<Chord> progression;  // one chord a bar, repeated to fill the loop
  int bars;
  Part bass, pad, arp, lead;
  const char* bass_pattern;  // 16 steps: R root, O octave, F fifth, '.' rest
  const char* kick;          // 16 steps each, 'x' hit, 'a' accented
  const char* snare;
  const char* hats;                                // 'x' closed, 'o' open
  bool half_time_pad;                              // pad restrikes on beat 3
  int arp_from;                                    // first bar with the arpeggio
  int lead_from;                                   // first bar with the lead (bars from 0)
  // {4, 4, 4} starts at step 4, lasts 4 steps and plays chord tone 4. Step plus length stays
  // within 16 in the songs below, so no lead note runs into the next bar's chord.
  std::vector<std::tuple<int, int, int>> motif_a;  // step, length in steps, chord tone
  std::vector<std::tuple<int, int, int>> motif_b;
};

struct Event {
  int tick;
  int order;  // at the same tick: controllers, then note-offs, then note-ons
  std::vector<std::uint8_t> bytes;
};

// Collects events in whatever order the voices add them, at absolute ticks. encode() sorts them
// and turns the ticks into deltas, so it comes after the last add.
class Track {
 public:
  void add(int tick, int order, std::vector<std::uint8_t> bytes) {
    events_.push_back({tick, order, std::move(bytes)});
  }
  void note(int channel, int tick, int length, int key, int velocity) {
    key = std::clamp(key, 0, 127);
    // A note-on with velocity 0 means note-off in MIDI, so 1 is the lowest allowed.
    velocity = std::clamp(velocity, 1, 127);
    const auto ch = static_cast<std::uint8_t>(channel);
    add(tick, 2,
        {static_cast<std::uint8_t>(0x90 | ch), static_cast<std::uint8_t>(key),
         static_cast<std::uint8_t>(velocity)});
    // At least one tick long: with length 0 the note-off would share the note-on's tick, sort
    // before it, and leave the note sounding.
    add(tick + std::max(1, length), 1,
        {static_cast<std::uint8_t>(0x80 | ch), static_cast<std::uint8_t>(key), 64});
  }
  // Number and value are not clamped as notes are; they must be 0 to 127, since a data byte has
  // its top bit clear.
  void control(int channel, int tick, int number, int value) {
    add(tick, 0,
        {static_cast<std::uint8_t>(0xB0 | channel), static_cast<std::uint8_t>(number),
         static_cast<std::uint8_t>(value)});
  }
  void program(int channel, int tick, int number) {
    add(tick, 0, {static_cast<std::uint8_t>(0xC0 | channel), static_cast<std::uint8_t>(number)});
  }

  // The track chunk: events in time order, each behind its delta time.
  std::vector<std::uint8_t> encode(int end_tick) {
    // A hat on step 2 ends at tick 72, where the one on step 3 begins; were the note-off second,
    // it would cut the new note. Being stable, the sort also leaves the name, tempo and setup
    // events at tick 0 in the order they were added.
    std::stable_sort(events_.begin(), events_.end(), [](const Event& a, const Event& b) {
      return std::tie(a.tick, a.order) < std::tie(b.tick, b.order);
    });
    std::vector<std::uint8_t> data;
    int now = 0;
    for (const Event& e : events_) {
      put_vlq(data, static_cast<std::uint32_t>(e.tick - now));
      now = e.tick;
      data.insert(data.end(), e.bytes.begin(), e.bytes.end());
    }
    // The end marker carries the remaining time, so the track lasts until end_tick even if its
    // last event comes earlier. An event past end_tick gives 0 instead of a negative delta.
    put_vlq(data, static_cast<std::uint32_t>(std::max(0, end_tick - now)));
    data.insert(data.end(), {0xFF, 0x2F, 0x00});
    std::vector<std::uint8_t> chunk{'M', 'T', 'r', 'k'};
    // The length counts the events alone, not the eight bytes of tag and length, which is why they
    // are gathered in `data` first.
    put_be32(chunk, static_cast<std::uint32_t>(data.size()));
    chunk.insert(chunk.end(), data.begin(), data.end());
    return chunk;
  }

  // Seven bits a byte, highest group first, with the top bit set on all but the last. 384 splits
  // into 3 and 0 and is written 0x83 0x00. Five bytes are enough for 32 bits.
  static void put_vlq(std::vector<std::uint8_t>& out, std::uint32_t v) {
    std::uint8_t bytes[5];
    int n = 0;
    do {
      bytes[n++] = static_cast<std::uint8_t>(v & 0x7F);
      v >>= 7;
    } while (v != 0);
    while (n > 1) out.push_back(static_cast<std::uint8_t>(bytes[--n] | 0x80));
    out.push_back(bytes[0]);
  }
  static void put_be32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int i = 3; i >= 0; --i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  }

 private:
  std::vector<Event> events_;
};

// Controllers 7, 10 and 91 are volume, pan and reverb send. At tick 0 with order 0 they come
// before the first note, so it already sounds with these settings.
void setup(Track& t, const Part& p) {
  t.program(p.channel, 0, p.program);
  t.control(p.channel, 0, 7, p.volume);
  t.control(p.channel, 0, 10, p.pan);
  t.control(p.channel, 0, 91, p.reverb);
}

// Chord tone n counted upwards through the octaves from the root.
int chord_tone(const Chord& c, int n, int octave_shift) {
  const int size = static_cast<int>(c.tones.size());
  // Rounds down for negative n as well, so the index stays inside the chord. With three tones, n =
  // -1 gives octave -1 and index 2, the top tone an octave lower; plain division would give index
  // -1.
  const int octave = n >= 0 ? n / size : -((-n + size - 1) / size);
  const int index = n - octave * size;
  return c.root + c.tones[static_cast<std::size_t>(index)] + 12 * (octave + octave_shift);
}

// Anything but '.' counts as a hit; the callers tell 'a' from 'x' or 'o' themselves.
bool hit(const char* pattern, int step) {
  return pattern[step] != '.';
}

void drums(Track& t, const Song& s, int bar, int start) {
  // Bars 3, 7, 11 and so on end in a fill, and the intro is bars 0 and 1, so the two never meet.
  const bool fill = bar % 4 == 3;
  const bool intro = bar < 2;
  for (int step = 0; step < 16; ++step) {
    const int tick = start + step * kStep;
    const bool fill_step = fill && step >= 12;
    // The intro keeps just the kicks on a beat: of the menu theme's hits at steps 0, 4, 10 and 12,
    // the one at 10 is dropped.
    if (hit(s.kick, step) && !(intro && step % 4 != 0))
      t.note(kDrums, tick, kStep, kKick, s.kick[step] == 'a' ? 118 : 100);
    if (!intro && !fill_step && hit(s.snare, step)) t.note(kDrums, tick, kStep, kSnare, 96);
    if (!intro && hit(s.hats, step))
      t.note(kDrums, tick, kStep, s.hats[step] == 'o' ? kOpenHat : kHat, step % 4 == 0 ? 84 : 62);
    if (intro && step % 2 == 0) t.note(kDrums, tick, kStep, kShaker, step % 4 == 0 ? 70 : 50);
    if (fill_step) {
      const int toms[] = {kTomHigh, kTomMid, kTomLow, kSnare};
      // Steps 12 to 15 go down the toms to the snare at velocities 90, 98, 106 and 114. The
      // pattern's own snare is silent on these steps, so step 15 does not strike it twice.
      t.note(kDrums, tick, kStep, toms[step - 12], 90 + (step - 12) * 8);
    }
  }
  // Marks the start of each group of eight bars except the first, where the intro plays.
  if (bar % 8 == 0 && bar > 0) t.note(kDrums, start, kBar / 2, kCrash, 100);
  if (bar >= s.lead_from) t.note(kDrums, start + 8 * kStep, kStep, kRide, 56);
  if (bar % 8 == 4) t.note(kDrums, start + 12 * kStep, kStep, kClap, 80);
}

void bass(Track& t, const Song& s, const Chord& c, int start) {
  for (int step = 0; step < 16; ++step) {
    const char b = s.bass_pattern[step];
    if (b == '.') continue;
    // A note lasts until the next one, a little detached.
    int length = 1;
    while (step + length < 16 && s.bass_pattern[step + length] == '.') ++length;
    // R lies an octave below the chord's root. Over a root of 57, R is 45, F is 52 and O is 57.
    // The fifth is a fixed 7 semitones, which every chord type above contains.
    const int key = c.root - 12 + (b == 'O' ? 12 : b == 'F' ? 7 : 0);
    // In the menu pattern the O at step 3 has two rests after it: 3 steps, 72 ticks, less 4 makes
    // 68. The search for the next note stops at the bar's end, so no bass note hangs over a chord
    // change.
    t.note(s.bass.channel, start + step * kStep, length * kStep - 4, key, step % 4 == 0 ? 110 : 92);
  }
}

void pad(Track& t, const Song& s, const Chord& c, int start) {
  // Two strikes last 186 ticks each and a single one 378; the 6 ticks taken off let go of the
  // chord before the next strike.
  const int hits = s.half_time_pad ? 2 : 1;
  for (int h = 0; h < hits; ++h)
    for (std::size_t i = 0; i < c.tones.size(); ++i)
      t.note(s.pad.channel, start + h * (kBar / hits), kBar / hits - 6, c.root + 12 + c.tones[i],
             70 - static_cast<int>(i) * 4);
}

void arpeggio(Track& t, const Song& s, const Chord& c, int bar, int start) {
  // Up two octaves and back, one sixteenth each: the tracker arpeggio.
  static const int kShape[16] = {0, 1, 2, 3, 4, 5, 6, 5, 4, 3, 2, 1, 2, 3, 4, 3};
  for (int step = 0; step < 16; ++step) {
    // On a beat 88 and otherwise 66, with 6 more in odd bars.
    const int velocity = (step % 4 == 0 ? 88 : 66) + (bar % 2) * 6;
    // The peak of the shape, tone 6, is two octaves above the start for a triad, but an octave and
    // a fifth for a seventh chord.
    t.note(s.arp.channel, start + step * kStep, kStep - 6, chord_tone(c, kShape[step], 1),
           velocity);
  }
}

void lead(Track& t, const Song& s, const Chord& c, int bar, int start) {
  // The choice goes by the bar's number in the song, not by when the lead came in. lead_from is
  // even in all the songs, so the lead enters on motif_a.
  const auto& motif = bar % 2 == 0 ? s.motif_a : s.motif_b;
  for (const auto& [step, length, tone] : motif)
    t.note(s.lead.channel, start + step * kStep, length * kStep - 8, chord_tone(c, tone, 2), 96);
}

std::vector<std::uint8_t> compose(const Song& s) {
  Track t;
  // The length is a single byte, which holds for names of up to 127 bytes; a longer one would need
  // put_vlq.
  std::vector<std::uint8_t> name{0xFF, 0x03, static_cast<std::uint8_t>(std::strlen(s.name))};
  name.insert(name.end(), s.name, s.name + std::strlen(s.name));
  t.add(0, 0, std::move(name));
  // Microseconds a quarter note, rounded down: 124 bpm gives 483870, stored as 07 62 1E. The event
  // has three bytes for it, enough from 4 bpm up.
  const std::uint32_t micros = 60000000u / static_cast<std::uint32_t>(s.bpm);
  t.add(0, 0,
        {0xFF, 0x51, 0x03, static_cast<std::uint8_t>(micros >> 16),
         static_cast<std::uint8_t>(micros >> 8), static_cast<std::uint8_t>(micros)});
  // The denominator is stored as a power of two, so 4 and 2 mean 4/4. Then come 24 MIDI clocks a
  // metronome click and 8 thirty-second notes a quarter.
  t.add(0, 0, {0xFF, 0x58, 0x04, 4, 2, 24, 8});
  for (const Part* p : {&s.bass, &s.pad, &s.arp, &s.lead}) setup(t, *p);
  t.control(kDrums, 0, 7, 100);
  t.control(kDrums, 0, 91, 30);
  for (int bar = 0; bar < s.bars; ++bar) {
    // The progression must not be empty. In the songs below its length divides the number of bars,
    // so the loop ends on the last chord and restarts on the first.
    const Chord& c = s.progression[static_cast<std::size_t>(bar) % s.progression.size()];
    const int start = bar * kBar;
    drums(t, s, bar, start);
    pad(t, s, c, start);
    if (bar >= 1) bass(t, s, c, start);
    if (bar >= s.arp_from) arpeggio(t, s, c, bar, start);
    // The last bar goes without the lead: in the menu theme it plays in bars 8 to 14 of 0 to 15.
    if (bar >= s.lead_from && bar < s.bars - 1) lead(t, s, c, bar, start);
  }
  return t.encode(s.bars * kBar);
}

// A format 0 file: one track holds every channel.
std::vector<std::uint8_t> smf(const Song& s) {
  // The header's length of 6, format 0 and one track, each big-endian; the ticks a quarter note
  // follow as the last two bytes.
  std::vector<std::uint8_t> out{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1};
  out.push_back(static_cast<std::uint8_t>(kPpq >> 8));
  out.push_back(static_cast<std::uint8_t>(kPpq & 0xFF));
  const auto track = compose(s);
  out.insert(out.end(), track.begin(), track.end());
  return out;
}

std::vector<Song> songs() {
  // These four voices serve the menu theme alone; the other songs spell out their own.
  const Part bass{1, 38, 104, 64, 20};
  const Part pad{2, 89, 78, 50, 70};
  const Part arp{3, 81, 72, 84, 50};
  const Part lead{4, 80, 92, 60, 60};
  std::vector<Song> list;
  // A minor, F, C, G. 16 bars of 4 beats at 124 bpm last about 31 seconds.
  list.push_back({"menu.mid",
                  "QUIRVAN menu",
                  124,
                  {{57, kMinor}, {53, kMajor}, {48, kMajor}, {55, kMajor}},
                  16,
                  bass,
                  pad,
                  arp,
                  lead,
                  "R.RO..R.R.RO.FR.",
                  "a...x.....x.x...",
                  "....x.......x...",
                  "x.x.x.x.x.x.x.xo",
                  false,
                  4,
                  8,
                  {{0, 3, 2}, {3, 1, 3}, {4, 4, 4}, {10, 2, 3}, {12, 4, 2}},
                  {{0, 2, 4}, {2, 2, 3}, {4, 2, 2}, {6, 6, 1}, {14, 2, 2}}});
  // Sevenths and a plain triad are mixed, so the first note of motif_a, tone 3, is the seventh
  // over the D minor 7 but the upper root over the C major.
  list.push_back({"tema1.mid",
                  "El plasma",
                  100,
                  {{50, kMinor7}, {46, kMajor7}, {48, kMajor}, {45, kMinor7}},
                  16,
                  {1, 39, 100, 64, 30},
                  {2, 94, 84, 40, 90},
                  {3, 11, 76, 90, 70},
                  {4, 98, 80, 64, 80},
                  "R......OR...F...",
                  "a.......x.x.....",
                  "....x.......x...",
                  "x...x...x...x..o",
                  true,
                  2,
                  8,
                  {{0, 6, 3}, {6, 2, 2}, {8, 8, 1}},
                  {{0, 4, 2}, {4, 4, 3}, {8, 4, 4}, {12, 4, 2}}});
  // Eight chords fill the 24 bars three times. The closing B7 pulls back to the E minor that opens
  // the loop.
  list.push_back({"tema2.mid",
                  "Tracker",
                  138,
                  {{52, kMinor},
                   {48, kMajor},
                   {50, kMajor},
                   {47, kMinor},
                   {52, kMinor},
                   {48, kMajor},
                   {45, kMinor},
                   {47, kDominant7}},
                  24,
                  {1, 38, 108, 64, 10},
                  {2, 90, 70, 44, 60},
                  {3, 80, 74, 88, 40},
                  {4, 81, 94, 58, 50},
                  "RRO.RRO.RRO.RROF",
                  "a.x...x.a.x...x.",
                  "....x.......x..x",
                  "x.xxx.xxx.xxx.xo",
                  false,
                  2,
                  8,
                  {{0, 2, 4}, {2, 2, 3}, {4, 2, 4}, {6, 2, 5}, {8, 6, 4}, {14, 2, 2}},
                  {{0, 3, 3}, {3, 3, 2}, {6, 2, 1}, {8, 4, 2}, {12, 4, 0}}});
  // The E chord has a fourth in place of its third, so the loop's last bar is neither major nor
  // minor.
  list.push_back({"tema3.mid",
                  "La BBS",
                  112,
                  {{54, kMinor7}, {50, kMajor7}, {57, kMajor}, {52, kSus4}},
                  16,
                  {1, 33, 104, 64, 20},
                  {2, 88, 74, 44, 80},
                  {3, 4, 80, 84, 60},
                  {4, 62, 84, 64, 50},
                  "R..R..O.R..F..O.",
                  "a.....x...x.....",
                  "....x.......x...",
                  "x.x.x.x.x.x.x.x.",
                  true,
                  4,
                  8,
                  {{0, 2, 2}, {2, 2, 3}, {6, 2, 4}, {8, 6, 3}},
                  {{0, 6, 4}, {6, 2, 3}, {8, 4, 2}, {12, 4, 1}}});
  // The shortest loop in bars, 12, yet at 90 bpm it still lasts 32 seconds. The lead comes in at
  // bar 4, and bar 8 has the one crash.
  list.push_back({"tutorial.mid",
                  "Paleta",
                  90,
                  {{48, kMajor7}, {45, kMinor7}, {50, kMinor7}, {43, kDominant7}},
                  12,
                  {1, 33, 100, 64, 30},
                  {2, 89, 80, 40, 90},
                  {3, 4, 74, 88, 70},
                  {4, 11, 84, 64, 80},
                  "R.....F.O...R...",
                  "a.........x.....",
                  "....x.......x...",
                  "x...x...x...x...",
                  true,
                  2,
                  4,
                  {{0, 4, 3}, {4, 4, 2}, {8, 8, 1}},
                  {{0, 2, 1}, {2, 2, 2}, {4, 4, 3}, {8, 8, 4}}});
  // The lead enters at bar 6, the third chord of the progression, not at its start as in the other
  // songs.
  list.push_back({"cartas.mid",
                  "Cartas",
                  132,
                  {{55, kMajor}, {52, kMinor}, {48, kMajor}, {50, kMajor}},
                  16,
                  {1, 38, 104, 64, 20},
                  {2, 50, 72, 44, 70},
                  {3, 81, 70, 86, 50},
                  {4, 80, 92, 60, 60},
                  "R.O.R.O.R.O.F.O.",
                  "a...x...a...x...",
                  "....x.......x...",
                  "xoxoxoxoxoxoxoxo",
                  false,
                  2,
                  6,
                  {{0, 2, 2}, {2, 2, 3}, {4, 4, 4}, {8, 2, 3}, {10, 2, 2}, {12, 4, 1}},
                  {{0, 4, 4}, {4, 2, 5}, {6, 2, 4}, {8, 8, 2}}});
  return list;
}

}  // namespace

// Composes and writes the songs one after another. The first that cannot be written ends the run
// with status 1, and the files already written stay.
int main(int argc, char* argv[]) {
  if (const auto status = sample::usage_exit(
          argc, argv,
          "usage: music DIRECTORY\n"
          "Writes the music of the sample issue into DIRECTORY (which must exist) as\n"
          "Standard MIDI files: menu.mid, tema1.mid, tema2.mid, tema3.mid,\n"
          "tutorial.mid and cartas.mid.\n"))
    return *status;
  const std::string dir = argv[1];
  for (const Song& s : songs()) {
    const auto bytes = smf(s);
    if (!sample::write_file("music", dir + "/" + s.file, bytes.data(), bytes.size())) return 1;
  }
  return 0;
}
