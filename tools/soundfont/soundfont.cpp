/*
 * Reads a SoundFont 2 file and writes one of its presets out as a smaller SoundFont. The
 * constructor finds the INFO, sdta and pdta lists, has read_pdta turn the records into tables, and
 * then checks the references between them. extract relies on those checks: it follows a preset to
 * its instruments and samples, renumbers them from 0, copies the sample data they use and writes
 * the lists anew with Writer. Sample data stays in bytes_, with smpl_ and sm24_ marking where it
 * lies.
 */
#include "tools/soundfont/soundfont.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string_view>
#include <utility>

namespace soundfont {
namespace {

constexpr std::size_t kPresetHeaderBytes = 38;
constexpr std::size_t kBagBytes = 4;
constexpr std::size_t kModulatorBytes = 10;
constexpr std::size_t kGeneratorBytes = 4;
constexpr std::size_t kInstrumentHeaderBytes = 22;
constexpr std::size_t kSampleHeaderBytes = 46;
// The generators that tie the levels together: a preset zone names its instrument with 41, an
// instrument zone its sample with 53. Their amounts are indexes, so they are the ones checked on
// reading and renumbered on writing.
constexpr std::uint16_t kInstrumentGenerator = 41;
constexpr std::uint16_t kSampleGenerator = 53;
// Sample types: the three linked kinds, Ogg Vorbis (SF3) and ROM.
constexpr std::uint16_t kLinkedTypes = 2 | 4 | 8;
constexpr std::uint16_t kVorbis = 0x10;
constexpr std::uint16_t kRom = 0x8000;
// The format asks for at least this many sample points after each sample;
// they are copied with it, so that even a reader that looks past the end
// finds what it found before.
constexpr std::size_t kGuardPoints = 46;

std::uint16_t u16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}
std::uint32_t u32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// Both sides must have four bytes: the caller checks that p does, and id is a four-letter literal.
bool is(const std::uint8_t* p, std::string_view id) {
  return std::memcmp(p, id.data(), 4) == 0;
}

// Names fill 20 bytes and need not end in a zero, so the text stops at the first zero or at the
// full length.
std::string text_of(const std::array<std::uint8_t, 20>& name) {
  std::string s(name.begin(), name.end());
  s.erase(std::find(s.begin(), s.end(), '\0'), s.end());
  return s;
}

// Four printable ASCII characters. A zero pad byte fails the test, which is how chunks_in tells
// padding from the next id.
bool plausible_id(const std::uint8_t* p) {
  return std::all_of(p, p + 4, [](std::uint8_t c) { return c >= 0x20 && c <= 0x7E; });
}

// The chunks of a RIFF list's body, each as its id and its data.
struct Chunk {
  const std::uint8_t* id = nullptr;
  std::size_t at = 0;  // of the data
  std::size_t size = 0;
};

// Walks the chunks between from and to without going into nested ones. The caller must keep to
// within bytes, since only to bounds the reads. The ids point into bytes, so the result is valid
// only while that vector is unchanged.
std::vector<Chunk> chunks_in(const std::vector<std::uint8_t>& bytes, std::size_t from,
                             std::size_t to, const char* where) {
  std::vector<Chunk> found;
  std::size_t at = from;
  while (at + 8 <= to) {
    const std::size_t size = u32(&bytes[at + 4]);
    // The loop condition ensures to - at - 8 is not negative. Comparing against what is left, not
    // adding size to at, also avoids an overflow with a huge size.
    if (size > to - at - 8) {
      throw FormatError(std::string(where) + ": chunk '" +
                        std::string(reinterpret_cast<const char*>(&bytes[at]), 4) +
                        "' runs past its end");
    }
    found.push_back({&bytes[at], at + 8, size});
    at += 8 + size;
    // RIFF pads an odd chunk to an even length, but some writers do not:
    // the pad byte is skipped only where no chunk id follows at once.
    if ((size & 1) != 0 && !(at + 4 <= to && plausible_id(&bytes[at]))) ++at;
  }
  return found;
}

// Collects output as little-endian bytes. Chunks may be nested: each begin returns a place to hand
// back to end, and inner chunks must be ended before the outer one so that its size covers them.
class Writer {
 public:
  void bytes(const std::uint8_t* p, std::size_t n) { out_.insert(out_.end(), p, p + n); }
  void id(std::string_view s) { bytes(reinterpret_cast<const std::uint8_t*>(s.data()), 4); }
  void u8(std::uint8_t v) { out_.push_back(v); }
  void u16(std::uint16_t v) {
    out_.push_back(static_cast<std::uint8_t>(v));
    out_.push_back(static_cast<std::uint8_t>(v >> 8));
  }
  void u32(std::uint32_t v) {
    u16(static_cast<std::uint16_t>(v));
    u16(static_cast<std::uint16_t>(v >> 16));
  }
  void zeros(std::size_t n) { out_.insert(out_.end(), n, 0); }
  // Starts a chunk; end() writes its size and pads it to an even length.
  std::size_t begin(std::string_view chunk_id) {
    id(chunk_id);
    // Remembers where the size field lies, not where the chunk starts; the zero written next is
    // replaced by end().
    const std::size_t at = out_.size();
    u32(0);
    return at;
  }
  void end(std::size_t at) {
    // The 4 is the size field itself. The size is taken before padding: five bytes of data are
    // recorded as 5 and followed by one zero, which only an enclosing chunk counts.
    const std::size_t size = out_.size() - at - 4;
    for (int i = 0; i < 4; ++i)
      out_[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(size >> (8 * i));
    if (size & 1) out_.push_back(0);
  }
  std::size_t size() const { return out_.size(); }
  // Moves the bytes out, so a writer is finished once this is called.
  std::vector<std::uint8_t> take() { return std::move(out_); }

 private:
  std::vector<std::uint8_t> out_;
};

}  // namespace

SoundFont::SoundFont(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {
  if (bytes_.size() < 12 || !is(&bytes_[0], "RIFF") || !is(&bytes_[8], "sfbk"))
    throw FormatError("not a SoundFont (no RIFF sfbk header)");
  // The RIFF size does not count the id and the size field, hence the 8. Bytes after that end are
  // ignored, but a file that stops before it is refused.
  const std::size_t riff_end = 8 + static_cast<std::size_t>(u32(&bytes_[4]));
  if (riff_end > bytes_.size()) throw FormatError("the file is shorter than its RIFF header says");
  bool have_info = false, have_sdta = false, have_pdta = false;
  for (const Chunk& list : chunks_in(bytes_, 12, riff_end, "sfbk")) {
    // Unknown chunks are passed over. The four bytes asked for are the list's type, read next.
    if (!is(list.id, "LIST") || list.size < 4) continue;
    const std::uint8_t* type = &bytes_[list.at];
    if (is(type, "INFO")) {
      // Widened by 8 to take in the list's own id and size, so that extract can copy it whole.
      info_ = {list.at - 8, list.size + 8};
      have_info = true;
    } else if (is(type, "sdta")) {
      for (const Chunk& c : chunks_in(bytes_, list.at + 4, list.at + list.size, "sdta")) {
        if (is(c.id, "smpl")) smpl_ = {c.at, c.size};
        if (is(c.id, "sm24")) {
          sm24_ = {c.at, c.size};
          has_sm24_ = true;
        }
      }
      have_sdta = true;
    } else if (is(type, "pdta")) {
      read_pdta({list.at + 4, list.size - 4});
      have_pdta = true;
    }
  }
  if (!have_info || !have_sdta || !have_pdta)
    throw FormatError("a SoundFont needs the INFO, sdta and pdta lists");

  // Every reference checked once here, so that extract() can trust them.
  const std::size_t preset_count = preset_headers_.size() - 1;
  // A preset's zones run from its own first bag to that of the next header; for the last preset
  // that is the terminal one. Instruments below work the same way.
  for (std::size_t i = 0; i < preset_count; ++i) {
    check_zones(preset_zones_, preset_headers_[i].bag, preset_headers_[i + 1].bag,
                kInstrumentGenerator, instruments_.size() - 1, "preset");
  }
  for (std::size_t i = 0; i + 1 < instruments_.size(); ++i) {
    check_zones(instrument_zones_, instruments_[i].bag, instruments_[i + 1].bag, kSampleGenerator,
                samples_.size(), "instrument");
  }
  const bool vorbis = std::any_of(samples_.begin(), samples_.end(),
                                  [](const SampleHeader& s) { return (s.type & kVorbis) != 0; });
  // Ogg Vorbis samples are placed by bytes and 24-bit data by points, so the two can't share the
  // one position that extract works with.
  if (vorbis && has_sm24_) throw FormatError("24-bit samples beside Ogg Vorbis ones");
  for (std::size_t i = 0; i < samples_.size(); ++i) {
    const SampleHeader& s = samples_[i];
    const std::string name = "sample " + std::to_string(i) + " (" + text_of(s.name) + ")";
    if ((s.type & kLinkedTypes) != 0 && s.link >= samples_.size())
      throw FormatError(name + " is linked to sample " + std::to_string(s.link) + " of " +
                        std::to_string(samples_.size()));
    // A ROM sample's data is not in the file, so its range can't be measured against smpl. Its
    // link has been checked already.
    if ((s.type & kRom) != 0) continue;
    // Vorbis positions count bytes and plain ones count 16-bit points: a smpl chunk of 1000 bytes
    // holds 500 points.
    const std::size_t units = (s.type & kVorbis) != 0 ? smpl_.size : smpl_.size / 2;
    if (s.start > s.end || s.end > units) throw FormatError(name + " lies outside the sample data");
  }
  // Same order as preset_headers_ but without the terminal record, so an index into presets_ fits
  // both.
  for (std::size_t i = 0; i < preset_count; ++i) {
    const PresetHeader& h = preset_headers_[i];
    presets_.push_back({text_of(h.name), h.bank, h.program});
  }
}

// Fills the preset, instrument, zone and sample tables from the pdta list. It checks only that the
// parts are present and hold whole records; what the records refer to is checked by the
// constructor afterwards.
void SoundFont::read_pdta(Span list) {
  std::map<std::string, Chunk> parts;
  for (const Chunk& c : chunks_in(bytes_, list.at, list.at + list.size, "pdta")) {
    // Gathered by id first, so the parts may come in any order; if an id occurs twice, the later
    // one counts.
    parts[std::string(reinterpret_cast<const char*>(c.id), 4)] = c;
  }
  // Each part's records, the terminal one included; its record size checked.
  const auto records = [&](const char* id, std::size_t size) {
    const auto found = parts.find(id);
    if (found == parts.end()) throw FormatError(std::string("pdta has no '") + id + "' chunk");
    const Chunk& c = found->second;
    // Refusing an empty part guarantees at least one record in each table, which the "size minus
    // one" sums elsewhere depend on.
    if (c.size % size != 0 || c.size == 0)
      throw FormatError(std::string("pdta '") + id + "' is not a whole number of records");
    std::vector<const std::uint8_t*> list_of;
    for (std::size_t at = c.at; at < c.at + c.size; at += size) list_of.push_back(&bytes_[at]);
    return list_of;
  };
  for (const std::uint8_t* p : records("phdr", kPresetHeaderBytes)) {
    PresetHeader h;
    std::copy(p, p + 20, h.name.begin());
    h.program = u16(p + 20);
    h.bank = u16(p + 22);
    h.bag = u16(p + 24);
    h.library = u32(p + 26);
    h.genre = u32(p + 30);
    h.morphology = u32(p + 34);
    preset_headers_.push_back(h);
  }
  for (const std::uint8_t* p : records("inst", kInstrumentHeaderBytes)) {
    InstrumentHeader h;
    std::copy(p, p + 20, h.name.begin());
    h.bag = u16(p + 20);
    instruments_.push_back(h);
  }
  const auto zones = [&](Zones& z, const char* bags, const char* modulators,
                         const char* generators) {
    for (const std::uint8_t* p : records(bags, kBagBytes)) z.bags.push_back({u16(p), u16(p + 2)});
    for (const std::uint8_t* p : records(modulators, kModulatorBytes)) {
      Modulator m;
      std::copy(p, p + kModulatorBytes, m.begin());
      z.modulators.push_back(m);
    }
    for (const std::uint8_t* p : records(generators, kGeneratorBytes))
      z.generators.push_back({u16(p), u16(p + 2)});
  };
  zones(preset_zones_, "pbag", "pmod", "pgen");
  zones(instrument_zones_, "ibag", "imod", "igen");
  const std::vector<const std::uint8_t*> samples = records("shdr", kSampleHeaderBytes);
  // Stops before the terminal record, unlike the other tables, where it is kept to give the end of
  // the last entry. samples_.size() is therefore the true number of samples.
  for (std::size_t i = 0; i + 1 < samples.size(); ++i) {
    const std::uint8_t* p = samples[i];
    SampleHeader s;
    std::copy(p, p + 20, s.name.begin());
    s.start = u32(p + 20);
    s.end = u32(p + 24);
    s.loop_start = u32(p + 28);
    s.loop_end = u32(p + 32);
    s.rate = u32(p + 36);
    s.pitch = p[40];
    s.correction = static_cast<std::int8_t>(p[41]);
    s.link = u16(p + 42);
    s.type = u16(p + 44);
    samples_.push_back(s);
  }
}

// Checks the zones from first_bag up to but not including end_bag: their bags must exist, their
// generator and modulator ranges must run forwards within the lists, and each reference must be
// below targets. Throws FormatError with what in the message.
void SoundFont::check_zones(const Zones& z, std::size_t first_bag, std::size_t end_bag,
                            std::uint16_t reference, std::size_t targets, const char* what) const {
  // The last bag, generator and modulator of each list is the terminal one.
  if (first_bag > end_bag || end_bag >= z.bags.size())
    throw FormatError(std::string(what) + " zones lie outside the bag list");
  for (std::size_t b = first_bag; b < end_bag; ++b) {
    const Bag& from = z.bags[b];
    const Bag& to = z.bags[b + 1];
    // An end may equal the index of the terminal record but not pass it: with 10 generators, 9 is
    // the highest end allowed, so the last one used is 8. Equal ends are fine and mean an empty
    // list.
    if (from.generator > to.generator || to.generator >= z.generators.size() ||
        from.modulator > to.modulator || to.modulator >= z.modulators.size())
      throw FormatError(std::string(what) + " zone " + std::to_string(b) +
                        " lies outside the generator or modulator list");
    for (std::size_t g = from.generator; g < to.generator; ++g) {
      if (z.generators[g].kind == reference && z.generators[g].amount >= targets)
        throw FormatError(std::string(what) + " zone " + std::to_string(b) + " names " +
                          std::to_string(z.generators[g].amount) + " of " +
                          std::to_string(targets));
    }
  }
}

std::vector<std::uint8_t> SoundFont::extract(std::size_t index) const {
  // presets_ is one shorter than preset_headers_, so after this test the header at index + 1
  // exists too.
  if (index >= presets_.size()) throw std::out_of_range("no such preset");
  const PresetHeader& preset = preset_headers_[index];
  const std::size_t first_bag = preset.bag;
  const std::size_t end_bag = preset_headers_[index + 1].bag;

  // What the preset needs, each in the order it is first named, renumbered from 0.
  std::vector<std::size_t> instruments;
  std::map<std::size_t, std::uint16_t> instrument_number;
  std::vector<std::size_t> samples;
  std::map<std::size_t, std::uint16_t> sample_number;
  const auto use = [](std::size_t old, std::vector<std::size_t>& list,
                      std::map<std::size_t, std::uint16_t>& number) {
    // emplace does nothing for a key it already has, so a repeated item keeps its first number.
    // Instruments named as 7, 3, 7 give the list 7, 3 and the numbers 7 to 0 and 3 to 1.
    if (number.emplace(old, static_cast<std::uint16_t>(list.size())).second) list.push_back(old);
  };
  const auto each_reference = [](const Zones& z, std::size_t from_bag, std::size_t to_bag,
                                 std::uint16_t kind, auto&& f) {
    for (std::size_t b = from_bag; b < to_bag; ++b) {
      for (std::size_t g = z.bags[b].generator; g < z.bags[b + 1].generator; ++g) {
        if (z.generators[g].kind == kind) f(z.generators[g].amount);
      }
    }
  };
  each_reference(preset_zones_, first_bag, end_bag, kInstrumentGenerator,
                 [&](std::size_t i) { use(i, instruments, instrument_number); });
  // Needs the finished instrument list, so the preset's zones are walked before this.
  for (const std::size_t i : instruments) {
    each_reference(instrument_zones_, instruments_[i].bag, instruments_[i + 1].bag,
                   kSampleGenerator, [&](std::size_t s) { use(s, samples, sample_number); });
  }
  // A stereo pair's other half comes along (the list grows as it is walked).
  for (std::size_t k = 0; k < samples.size(); ++k) {
    const SampleHeader& s = samples_[samples[k]];
    if ((s.type & kLinkedTypes) != 0) use(s.link, samples, sample_number);
  }

  // The sample data: each sample's points and the guard points after it, as
  // in this file (zeros where the file ends first). SF3's Ogg Vorbis samples
  // count in bytes, and their loops from their own start: those stay.
  std::vector<std::uint8_t> smpl;
  std::vector<std::uint8_t> sm24;
  std::vector<SampleHeader> headers;
  for (const std::size_t i : samples) {
    SampleHeader h = samples_[i];
    // There is no data to copy for a ROM sample, so its positions stay as they are.
    if ((h.type & kRom) != 0) {
      headers.push_back(h);
      continue;
    }
    if ((h.type & kVorbis) != 0) {
      // Packed at the current byte with no guard points; only the start and end move.
      const std::size_t at = smpl.size();
      smpl.insert(smpl.end(), &bytes_[smpl_.at + h.start], &bytes_[smpl_.at + h.end]);
      h.start = static_cast<std::uint32_t>(at);
      h.end = static_cast<std::uint32_t>(smpl.size());
    } else {
      // A Vorbis sample may have left an odd number of bytes, and 16-bit points must start at an
      // even one for the division below to be exact.
      if (smpl.size() & 1) smpl.push_back(0);
      const std::size_t first = smpl.size() / 2;
      const std::size_t points = h.end - h.start + kGuardPoints;
      // The guard points may run past the source data. A sample of 50 points wants 96; with only
      // 60 left from its start, 60 are copied and 36 become zeros. The constructor has checked
      // that start is not beyond the data, so the subtraction can't wrap.
      const std::size_t available = std::min(points, smpl_.size / 2 - h.start);
      const std::uint8_t* from = &bytes_[smpl_.at + 2 * static_cast<std::size_t>(h.start)];
      smpl.insert(smpl.end(), from, from + 2 * available);
      smpl.insert(smpl.end(), 2 * (points - available), 0);
      if (has_sm24_) {
        // sm24 has one byte for each point, so a point's number is its byte offset. The chunk may
        // be shorter than smpl, and what it lacks is filled with zeros.
        const std::size_t in_sm24 =
            h.start < sm24_.size ? std::min(available, sm24_.size - h.start) : 0;
        // Keeps the low bytes in step with smpl, so that byte n of one belongs to point n of the
        // other.
        sm24.resize(first);
        const std::uint8_t* low = &bytes_[sm24_.at + h.start];
        sm24.insert(sm24.end(), low, low + in_sm24);
        sm24.insert(sm24.end(), points - in_sm24, 0);
      }
      // Keeps a point's distance from the sample's start: with start 100 and first 300, a loop
      // point at 120 goes to 320.
      const auto moved = [&](std::uint32_t point) {
        return static_cast<std::uint32_t>(point - h.start + first);
      };
      h.loop_start = moved(h.loop_start);
      h.loop_end = moved(h.loop_end);
      h.end = moved(h.end);
      // Set last, because moved reads the old start through its reference to h.
      h.start = static_cast<std::uint32_t>(first);
    }
    // The walk over linked samples put every partner in the map, so at() finds it.
    if ((h.type & kLinkedTypes) != 0) h.link = sample_number.at(h.link);
    headers.push_back(h);
  }

  Writer w;
  const std::size_t riff = w.begin("RIFF");
  w.id("sfbk");
  // The INFO list goes over unchanged, header included, so the new file keeps the name and details
  // of the source font. Being copied raw, it gets its pad byte here and not from end().
  w.bytes(&bytes_[info_.at], info_.size);
  if (info_.size & 1) w.u8(0);

  const std::size_t sdta = w.begin("LIST");
  w.id("sdta");
  const std::size_t smpl_chunk = w.begin("smpl");
  w.bytes(smpl.data(), smpl.size());
  w.end(smpl_chunk);
  if (has_sm24_) {
    const std::size_t sm24_chunk = w.begin("sm24");
    // One byte for each point, rounded up to an even length: 97 points give 98 bytes.
    sm24.resize(smpl.size() / 2 + (smpl.size() / 2) % 2, 0);
    w.bytes(sm24.data(), sm24.size());
    w.end(sm24_chunk);
  }
  w.end(sdta);

  const std::size_t pdta = w.begin("LIST");
  w.id("pdta");
  // One level's bags, modulators and generators for the zones of the listed
  // owners, references renumbered; each list with its terminal record.
  struct Written {
    std::vector<std::uint16_t> first_bag;  // per owner, and the terminal
    std::vector<std::uint8_t> bags, modulators, generators;
  };
  const auto write_zones =
      [](const Zones& z, const std::vector<std::pair<std::size_t, std::size_t>>& ranges,
         std::uint16_t kind, const std::map<std::size_t, std::uint16_t>& number) {
        Written out;
        Writer bags, modulators, generators;
        std::uint16_t bag_count = 0, generator_count = 0, modulator_count = 0;
        for (const auto& [from, to] : ranges) {
          // The number of bags so far is where this owner's zones start. Owners with 2 and 3 zones
          // give 0, 2 and, from the push after the loop, 5.
          out.first_bag.push_back(bag_count);
          for (std::size_t b = from; b < to; ++b) {
            // A bag records where its lists start, so the counts are written before the zone's own
            // entries are added.
            bags.u16(generator_count);
            bags.u16(modulator_count);
            ++bag_count;
            for (std::size_t m = z.bags[b].modulator; m < z.bags[b + 1].modulator; ++m) {
              modulators.bytes(z.modulators[m].data(), kModulatorBytes);
              ++modulator_count;
            }
            for (std::size_t g = z.bags[b].generator; g < z.bags[b + 1].generator; ++g) {
              const Generator& gen = z.generators[g];
              generators.u16(gen.kind);
              // Only the reference to the level below gets a new number; other amounts are copied.
              // at() finds each one because the same zones were walked when the map was filled.
              generators.u16(gen.kind == kind ? number.at(gen.amount) : gen.amount);
              ++generator_count;
            }
          }
        }
        out.first_bag.push_back(bag_count);
        // The terminal bag holds the totals, which tell a reader where the last real zone ends.
        // The zeroed modulator and generator after it are not counted in them.
        bags.u16(generator_count);
        bags.u16(modulator_count);
        modulators.zeros(kModulatorBytes);
        generators.zeros(kGeneratorBytes);
        out.bags = bags.take();
        out.modulators = modulators.take();
        out.generators = generators.take();
        return out;
      };
  const auto chunk = [&](std::string_view id, const std::vector<std::uint8_t>& data) {
    const std::size_t at = w.begin(id);
    w.bytes(data.data(), data.size());
    w.end(at);
  };

  // A single range, so first_bag has two entries: 0 for the preset and its number of zones for the
  // terminal header.
  const Written preset_part =
      write_zones(preset_zones_, {{first_bag, end_bag}}, kInstrumentGenerator, instrument_number);
  std::vector<std::pair<std::size_t, std::size_t>> instrument_ranges;
  // In the order of first use, which is also the order of the new numbers, so header k and
  // first_bag[k] belong to the same instrument.
  for (const std::size_t i : instruments)
    instrument_ranges.emplace_back(instruments_[i].bag, instruments_[i + 1].bag);
  const Written instrument_part =
      write_zones(instrument_zones_, instrument_ranges, kSampleGenerator, sample_number);

  Writer phdr;
  const auto preset_header = [&](const PresetHeader& h, std::uint16_t bag) {
    phdr.bytes(h.name.data(), h.name.size());
    phdr.u16(h.program);
    phdr.u16(h.bank);
    phdr.u16(bag);
    phdr.u32(h.library);
    phdr.u32(h.genre);
    phdr.u32(h.morphology);
  };
  preset_header(preset, preset_part.first_bag[0]);
  PresetHeader end_of_presets;
  std::memcpy(end_of_presets.name.data(), "EOP", 3);
  // The terminal header's bag is the end of the one preset's zones, in the way the constructor
  // reads it.
  preset_header(end_of_presets, preset_part.first_bag[1]);
  chunk("phdr", phdr.take());
  chunk("pbag", preset_part.bags);
  chunk("pmod", preset_part.modulators);
  chunk("pgen", preset_part.generators);

  Writer inst;
  for (std::size_t k = 0; k < instruments.size(); ++k) {
    inst.bytes(instruments_[instruments[k]].name.data(), 20);
    inst.u16(instrument_part.first_bag[k]);
  }
  std::array<std::uint8_t, 20> end_of_instruments{};
  std::memcpy(end_of_instruments.data(), "EOI", 3);
  inst.bytes(end_of_instruments.data(), 20);
  // back() is the total number of instrument zones, which closes the last instrument; with no
  // instruments it is 0.
  inst.u16(instrument_part.first_bag.back());
  chunk("inst", inst.take());
  chunk("ibag", instrument_part.bags);
  chunk("imod", instrument_part.modulators);
  chunk("igen", instrument_part.generators);

  Writer shdr;
  // headers is in the order of samples, which makes each header's place the number that
  // sample_number gave out.
  for (const SampleHeader& h : headers) {
    shdr.bytes(h.name.data(), h.name.size());
    shdr.u32(h.start);
    shdr.u32(h.end);
    shdr.u32(h.loop_start);
    shdr.u32(h.loop_end);
    shdr.u32(h.rate);
    shdr.u8(h.pitch);
    shdr.u8(static_cast<std::uint8_t>(h.correction));
    shdr.u16(h.link);
    shdr.u16(h.type);
  }
  std::array<std::uint8_t, kSampleHeaderBytes> end_of_samples{};
  std::memcpy(end_of_samples.data(), "EOS", 3);
  shdr.bytes(end_of_samples.data(), end_of_samples.size());
  chunk("shdr", shdr.take());
  // Closed from the inside out, so that the RIFF size counts the finished pdta list.
  w.end(pdta);
  w.end(riff);
  return w.take();
}

}  // namespace soundfont
