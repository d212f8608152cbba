/*
 * Converts an Issue to the bytes of an issue file and back, with write_issue and read_issue as
 * mirror images. Both depend on the same hard-coded offsets: a 4-byte index position, the
 * resources, the 1152-byte index, 8 reserved bytes, then 80-byte section records. The writer lays
 * down resources first and notes their positions, so the index can follow them. The reader goes
 * the other way, from the index to each resource, collecting faults and carrying on where it can.
 * Numbers are little-endian, and phrases and articles are stored with each byte complemented. A
 * layout change must be made on both sides.
 */
#include "authoring/issue_file.h"

#include <algorithm>
#include <string_view>

#include "authoring/palette.h"
#include "authoring/xmi.h"
#include "i18n/translate.h"

namespace authoring {
namespace {

constexpr std::size_t kTitlePixels = std::size_t{kTitleWidth} * kTitleHeight;
// File header, info header and 256 colour entries of 4 bytes: 1078 bytes before the first pixel.
constexpr std::size_t kBmpHeaderBytes = 14 + 40 + 1024;
constexpr std::size_t kReservedBytes = 8;
// Phrase ends are searched for in the stored bytes, so the line end is kept here in complemented
// form: F5h for LF, F2h for CR.
constexpr std::uint8_t kStoredLineFeed = 0xFF - '\n';
constexpr std::uint8_t kStoredReturn = 0xFF - '\r';

// Overwrites bytes that must already exist: `out` has to reach at least at + 2. Only the low 16
// bits of `v` are kept.
void put16(Bytes& out, std::size_t at, std::uint32_t v) {
  out[at] = static_cast<std::uint8_t>(v);
  out[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
// Low half first: 01020304h is stored as 04 03 02 01.
void put32(Bytes& out, std::size_t at, std::uint32_t v) {
  put16(out, at, v & 0xFFFF);
  put16(out, at + 2, v >> 16);
}
void append16(Bytes& out, std::uint32_t v) {
  out.resize(out.size() + 2);
  put16(out, out.size() - 2, v);
}
void append32(Bytes& out, std::uint32_t v) {
  out.resize(out.size() + 4);
  put32(out, out.size() - 4, v);
}
// Does no bounds check; callers pass offsets inside a range they have already measured.
std::uint32_t get16(std::span<const std::uint8_t> in, std::size_t at) {
  return in[at] | std::uint32_t{in[at + 1]} << 8;
}
std::uint32_t get32(std::span<const std::uint8_t> in, std::size_t at) {
  return get16(in, at) | get16(in, at + 2) << 16;
}

// Positions in the file are 32 bits wide, so the size is narrowed here.
std::uint32_t here(const Bytes& out) {
  return static_cast<std::uint32_t>(out.size());
}

// The zero defaults matter: position 0 with length 0 is how the index marks music or a title as
// absent.
struct Place {
  std::uint32_t at = 0, length = 0;
};

// The position is taken before the insert, while the end of `out` is still where the data will
// start.
Place append_plain(Bytes& out, std::span<const std::uint8_t> data) {
  Place p{here(out), static_cast<std::uint32_t>(data.size())};
  out.insert(out.end(), data.begin(), data.end());
  return p;
}

void append_complemented(Bytes& out, std::string_view text) {
  for (char c : text) out.push_back(static_cast<std::uint8_t>(0xFF - static_cast<std::uint8_t>(c)));
}

// Subtracting from FFh undoes itself, so this is the inverse of append_complemented: 'A' (41h) is
// stored as BEh and comes back as 41h. A text's 0 byte is stored as FFh.
std::string complemented(std::span<const std::uint8_t> stored) {
  std::string s(stored.size(), '\0');
  for (std::size_t i = 0; i < stored.size(); ++i) s[i] = static_cast<char>(0xFF - stored[i]);
  return s;
}

}  // namespace

// Accepts any number of pixels: missing ones stay palette index 0 and those past 640 x 480 are
// ignored. Rows are 640 bytes, already a multiple of 4, so they need no BMP row padding.
Bytes make_title_bmp(std::span<const std::uint8_t> pixels_top_down) {
  // Header fields not set below, such as the compression type, rely on this zero fill.
  Bytes bmp(kBmpHeaderBytes + kTitlePixels, 0);
  bmp[0] = 'B';
  bmp[1] = 'M';
  put32(bmp, 2, static_cast<std::uint32_t>(bmp.size()));
  put32(bmp, 10, kBmpHeaderBytes);
  put32(bmp, 14, 40);
  put32(bmp, 18, kTitleWidth);
  // A positive height means the rows are stored bottom first, which is why the pixel loop flips
  // them.
  put32(bmp, 22, kTitleHeight);
  put16(bmp, 26, 1);  // planes
  put16(bmp, 28, 8);  // bits per pixel
  put32(bmp, 34, kTitlePixels);
  put32(bmp, 38, 2835);  // 72 dpi
  put32(bmp, 42, 2835);
  put32(bmp, 46, 256);
  put32(bmp, 50, 0);
  const Palette& pal = viewer_palette_8bit();
  for (int i = 0; i < 256; ++i) {
    // BMP colour tables are blue, green, red, reserved.
    bmp[54 + 4 * i] = pal[i].b;
    bmp[55 + 4 * i] = pal[i].g;
    bmp[56 + 4 * i] = pal[i].r;
  }
  const std::size_t n = std::min(pixels_top_down.size(), kTitlePixels);
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t row = i / kTitleWidth, col = i % kTitleWidth;
    // The first pixel, row 0, goes to 1078 + 479 * 640 = 307638, the start of the last stored row.
    bmp[kBmpHeaderBytes + (kTitleHeight - 1 - row) * kTitleWidth + col] = pixels_top_down[i];
  }
  return bmp;
}

// Builds the file in one pass, apart from the index position, which is patched in at the front
// once it is known. The order of the appends from the index onwards is the format itself; moving
// one shifts every later field.
Bytes write_issue(const Issue& issue, Layout* layout) {
  Layout where;
  const Sounds& s = issue.sounds;
  Bytes out;
  out.reserve(4 + s.opening.size() + kBmpHeaderBytes + kTitlePixels + kIndexBytes);
  // Room for the index position, filled in when the index is reached.
  out.resize(4);
  // The opening sound has to come straight after the index position: the index holds only its
  // length, and the reader takes it from byte 4.
  append_plain(out, s.opening);
  const Place farewell = append_plain(out, s.farewell);
  const Place enter = append_plain(out, s.section_enter);
  const Place exit = append_plain(out, s.section_exit);
  const Place flash = append_plain(out, s.flash);

  std::array<Place, 10> music{};
  for (std::size_t n = 0; n < music.size(); ++n) {
    // An absent file keeps position and length 0. An empty sound effect, by contrast, still gets a
    // position.
    if (!issue.music[n].empty()) music[n] = append_plain(out, issue.music[n]);
  }

  Place title{};
  if (!issue.title.empty()) {
    title = append_plain(out, make_title_bmp(issue.title));
    where.title = title.at;
  }

  for (const std::string& phrase : issue.phrases) {
    where.phrases.push_back(here(out));
    // Every phrase is written here, even those beyond the 256 the index has slots for.
    append_complemented(out, phrase);
    append_complemented(out, "\r\n");
  }

  std::vector<Place> articles;
  for (const Section& section : issue.sections) {
    Place p{here(out), 0};
    append_complemented(out, section.article);
    // The explicit length of 1 is needed: a view made from "\0" alone would be empty and the
    // terminator would be lost.
    append_complemented(out, std::string_view("\0", 1));
    append_complemented(out, section.article_rest);
    // The viewer reads 16-bit words: an odd last byte would never be read.
    // What follows the text is kept as it was, its length too.
    if ((out.size() - p.at) % 2 != 0 && section.article_rest.empty())
      append_complemented(out, std::string_view("\0", 1));
    // The length takes in the 0 byte and the pad: "ABCD" and its 0 make 5 bytes, so one more 0 is
    // added and the length is 6.
    p.length = here(out) - p.at;
    articles.push_back(p);
    where.articles.push_back(p.at);
  }

  where.index = here(out);
  put32(out, 0, where.index);
  append32(out, static_cast<std::uint32_t>(s.opening.size()));
  // This order fixes the index offsets 4, 12, 20 and 28 that read_issue uses.
  for (const Place& p : {farewell, enter, exit, flash}) {
    append32(out, p.at);
    append32(out, p.length);
  }
  // Ten positions, then ten lengths, not pairs: file 3 has its position at index offset 48 and its
  // length at 88.
  for (const Place& p : music) append32(out, p.at);
  for (const Place& p : music) append32(out, p.length);
  append32(out, title.at);
  append32(out, title.length);
  // Capped only to fit 16 bits, not at 256: with 300 phrases the count says 300 while 256
  // positions follow, which the reader reports.
  append16(out, static_cast<std::uint32_t>(std::min<std::size_t>(issue.phrases.size(), 0xFFFF)));
  // All 256 slots are written, unused ones as 0, so that the index keeps its fixed size and the
  // section count lands at offset 1150.
  for (std::size_t k = 0; k < kMaxPhrases; ++k) {
    append32(out, k < where.phrases.size() ? where.phrases[k] : 0);
  }
  append16(out, static_cast<std::uint32_t>(std::min<std::size_t>(issue.sections.size(), 0xFFFF)));
  out.resize(out.size() + kReservedBytes, 0);

  where.sections = here(out);
  for (std::size_t k = 0; k < issue.sections.size(); ++k) {
    const Section& section = issue.sections[k];
    const std::size_t at = out.size();
    // The zero fill ends and pads any caption shorter than its field.
    out.resize(at + kSectionBytes, 0);
    put32(out, at, articles[k].at);
    put32(out, at + 4, articles[k].length);
    // A negative number survives as its byte: -1 is stored as FFh, and the reader's signed cast
    // turns it back.
    out[at + 8] = static_cast<std::uint8_t>(section.music_file);
    out[at + 9] = static_cast<std::uint8_t>(section.sequence);
    // A fixture may fill all 70 bytes and leave the caption without its 0.
    std::string field = section.caption;
    // Puts the leftover back where it was: caption "AB" with rest "XY" gives A, B, 0, X, Y and
    // then zeros.
    if (!section.caption_rest.empty()) field += '\0' + section.caption_rest;
    const std::size_t n = std::min(field.size(), kCaptionFieldBytes);
    std::copy_n(field.begin(), n, out.begin() + static_cast<std::ptrdiff_t>(at + 10));
  }
  if (layout != nullptr) *layout = std::move(where);
  return out;
}

namespace {

// Bounds checks and fault collection for read_issue. It holds a view of the file and a reference
// to the fault list, so both must outlive it.
class Reader {
 public:
  Reader(std::span<const std::uint8_t> file, std::vector<std::string>& faults)
      : file_(file), faults_(faults) {}

  // The bytes of a resource, or nothing with a fault when it leaves the file.
  std::span<const std::uint8_t> range(const std::string& what, std::uint64_t at,
                                      std::uint64_t length) {
    // Callers pass 32-bit numbers from the file; adding them in 64 bits keeps a position near 4
    // GiB from wrapping round to a small sum that would pass.
    if (at + length > file_.size()) {
      fault(i18n::format(_("%s: position %llu + length %llu runs past the end of the file (%zu "
                           "bytes)"),
                         what.c_str(), static_cast<unsigned long long>(at),
                         static_cast<unsigned long long>(length), file_.size()));
      // An empty result does not by itself mean a fault: a length of 0 inside the file gives one
      // too.
      return {};
    }
    return file_.subspan(static_cast<std::size_t>(at), static_cast<std::size_t>(length));
  }

  void fault(std::string text) { faults_.push_back(std::move(text)); }

 private:
  std::span<const std::uint8_t> file_;
  std::vector<std::string>& faults_;
};

// The length checks do not depend on the range check, so one sound can give two faults. A sound
// that is too long is still kept whole.
void read_sound(Reader& in, const std::string& what, std::uint32_t at, std::uint32_t length,
                Bytes& out) {
  const auto data = in.range(what, at, length);
  out.assign(data.begin(), data.end());
  if (length == 0)
    in.fault(i18n::format(_("%s: length 0 (the viewer cannot allocate its buffer)"), what.c_str()));
  if (length > 0xFFFF) {
    in.fault(
        i18n::format(_("%s: length %u is 64 KiB or more (at most 65535)"), what.c_str(), length));
  }
}

// Finds the phrase's end in the stored bytes and decodes only what precedes it. For "HOLA" with CR
// LF the line feed is at 5, the return at 4, and the first 4 bytes are returned.
std::string phrase_line(Reader& in, std::span<const std::uint8_t> file, std::size_t k,
                        std::uint32_t at) {
  if (at >= file.size()) {
    in.fault(i18n::format(_("phrase %zu: position %u is past the end of the file (%zu bytes)"), k,
                          at, file.size()));
    return {};
  }
  // Cut at the end of the file as well as at 200 bytes. The check above leaves at least one byte
  // in the window.
  const auto window = file.subspan(at, std::min(kMaxPhraseBytes, file.size() - at));
  const auto lf = std::find(window.begin(), window.end(), kStoredLineFeed);
  if (lf == window.end()) {
    in.fault(
        i18n::format(_("phrase %zu at %u: no CR LF within %zu bytes"), k, at, kMaxPhraseBytes));
    return complemented(window);
  }
  const auto length = static_cast<std::size_t>(lf - window.begin());
  // The test for length 0 must come first, or window[length - 1] would index before the window.
  if (length == 0 || window[length - 1] != kStoredReturn) {
    in.fault(i18n::format(_("phrase %zu at %u: line feed without its carriage return"), k, at));
    // The viewer puts the text's 0 over the byte before the line feed.
    return complemented(window.first(length == 0 ? 0 : length - 1));
  }
  return complemented(window.first(length - 1));
}

// The phrase as the viewer shows it: a 0 byte in it ends the text there.
std::string read_phrase(Reader& in, std::span<const std::uint8_t> file, std::size_t k,
                        std::uint32_t at) {
  std::string phrase = phrase_line(in, file, k, at);
  if (const auto zero = phrase.find('\0'); zero != std::string::npos) {
    in.fault(i18n::format(_("phrase %zu at %u: a 0 byte after %zu characters ends what the "
                            "viewer shows"),
                          k, at, zero));
    // Whatever followed the 0 is dropped, unlike an article's, which is kept in article_rest.
    phrase.resize(zero);
  }
  return phrase;
}

}  // namespace

// Only a file too short for the index position, or an index outside the file, stops the reading.
// Other faults are recorded and whatever could be read stays in the result.
ReadResult read_issue(std::span<const std::uint8_t> file) {
  ReadResult result;
  Reader in(file, result.faults);
  Issue& issue = result.issue;
  if (file.size() < 4) {
    in.fault(i18n::format(_("the file is %zu bytes long, too short for the index position"),
                          file.size()));
    return result;
  }
  const std::uint32_t index = get32(file, 0);
  const auto idx = in.range(_("index"), index, kIndexBytes);
  // The index length is never 0, so an empty range here can only mean that it left the file, which
  // is already reported.
  if (idx.empty()) return result;

  read_sound(in, _("opening sound"), 4, get32(idx, 0), issue.sounds.opening);
  read_sound(in, _("farewell sound"), get32(idx, 4), get32(idx, 8), issue.sounds.farewell);
  read_sound(in, _("section-enter sound"), get32(idx, 12), get32(idx, 16),
             issue.sounds.section_enter);
  read_sound(in, _("section-exit sound"), get32(idx, 20), get32(idx, 24),
             issue.sounds.section_exit);
  read_sound(in, _("flash sound"), get32(idx, 28), get32(idx, 32), issue.sounds.flash);

  // Sequences found in each music file, kept for checking the sections' sequence numbers further
  // down.
  std::array<int, 10> sequences{};
  for (std::size_t n = 0; n < 10; ++n) {
    const std::uint32_t at = get32(idx, 36 + 4 * n), length = get32(idx, 76 + 4 * n);
    if (length == 0) continue;  // absent
    const std::string what = i18n::format(_("music file %zu"), n);
    const auto data = in.range(what, at, length);
    issue.music[n].assign(data.begin(), data.end());
    if (length >= 0x10000) {
      in.fault(i18n::format(_("%s: length %u is 64 KiB or more"), what.c_str(), length));
    }
    // The range left the file and the fault is recorded; there is nothing to parse.
    if (data.empty()) continue;
    const XmiImage image = parse_xmi(data);
    if (!image.error.empty()) in.fault(what + ": " + image.error);
    sequences[n] = static_cast<int>(image.sequences.size());
    for (const XmiPlayNote& note : play_through_xmi(data)) {
      std::string text = describe(note, sequence_name(what, note.sequence));
      (note.fault ? result.faults : result.warnings).push_back(std::move(text));
    }
  }

  if (issue.music[0].empty()) in.fault(_("music file 0, the menu's, is absent"));

  const std::uint32_t bmp = get32(idx, 116);
  // Only both being 0 counts as absent. The title's length is not used otherwise, because the
  // pixel block has a fixed size.
  if (bmp == 0 && get32(idx, 120) == 0) {
    in.fault(_("no title picture (its position and length are 0)"));
  } else {
    // Skips the BMP header and colour table unread and asks only for the pixels.
    const auto pixels =
        in.range(_("title picture"), std::uint64_t{bmp} + kBmpHeaderBytes, kTitlePixels);
    if (!pixels.empty()) {
      issue.title.resize(kTitlePixels);
      for (std::size_t row = 0; row < kTitleHeight; ++row) {
        // Turns the rows the right way up: row 0 of the title comes from stored row 479, at byte
        // 306560 of the pixels.
        std::copy_n(
            pixels.begin() + static_cast<std::ptrdiff_t>((kTitleHeight - 1 - row) * kTitleWidth),
            kTitleWidth, issue.title.begin() + static_cast<std::ptrdiff_t>(row * kTitleWidth));
      }
    }
  }

  const std::uint32_t phrases = get16(idx, 124);
  if (phrases == 0 || phrases > kMaxPhrases) {
    in.fault(i18n::format(_("phrase count %u is outside 1 to 256"), phrases));
  }
  // A count above 256 is cut to the slots the index has; slot 256 would already be the section
  // count at offset 1150.
  for (std::size_t k = 0; k < std::min<std::size_t>(phrases, kMaxPhrases); ++k) {
    issue.phrases.push_back(read_phrase(in, file, k, get32(idx, 126 + 4 * k)));
  }

  const std::uint32_t count = get16(idx, 1150);
  if (count == 0 || count > kMaxSections) {
    in.fault(i18n::format(_("section count %u is outside 1 to 128"), count));
  }
  const std::uint64_t table = std::uint64_t{index} + kIndexBytes + kReservedBytes;
  std::size_t readable = count;
  // Unlike the phrases, sections beyond the maximum are still read; only the end of the file
  // limits them.
  if (table + std::uint64_t{count} * kSectionBytes > file.size()) {
    // With 200 bytes left and 3 sections declared, 200 / 80 gives 2 readable. The comparison comes
    // first because the reserved bytes may already lie past the end, and the unsigned subtraction
    // would then wrap.
    readable = table >= file.size() ? 0 : (file.size() - table) / kSectionBytes;
    in.fault(i18n::format(_("section table at %llu: %u sections run past the end of the file; "
                            "%zu readable"),
                          static_cast<unsigned long long>(table), count, readable));
  }
  for (std::size_t k = 0; k < readable; ++k) {
    const auto rec =
        file.subspan(static_cast<std::size_t>(table + k * kSectionBytes), kSectionBytes);
    const std::string what = i18n::format(_("section %zu"), k);
    Section section;
    section.music_file = static_cast<std::int8_t>(rec[8]);
    section.sequence = static_cast<std::int8_t>(rec[9]);
    const auto caption = rec.subspan(10, kCaptionFieldBytes);
    const auto end = std::find(caption.begin(), caption.end(), 0);
    if (end == caption.end()) {
      in.fault(i18n::format(_("%s: caption without its 0 byte"), what.c_str()));
    } else {
      // Drops the field's trailing zeros: in A, B, 0, X, Y, 0... `last` stops after Y and the rest
      // is "XY".
      auto last = caption.end();
      while (last != end && *(last - 1) == 0) --last;
      // With nothing but zeros after the caption, `last` has come back to `end`, and end + 1 would
      // lie beyond it; the empty range avoids that.
      section.caption_rest.assign(end + 1 > last ? last : end + 1, last);
    }
    section.caption.assign(caption.begin(), end);

    const std::uint32_t at = get32(rec, 0), length = get32(rec, 4);
    // Reported only: the article is still read at its full length.
    if (length > kMaxArticleBytes) {
      in.fault(i18n::format(_("%s: article of %u bytes is longer than %zu"), what.c_str(), length,
                            kMaxArticleBytes));
    }
    // The viewer reads whole 16-bit words: an odd last byte is never read.
    const auto stored =
        in.range(i18n::format(_("%s article"), what.c_str()), at, length & ~std::uint32_t{1});
    const std::string text = complemented(stored);
    const auto zero = text.find('\0');
    if (zero == std::string::npos) {
      // An empty `stored` with a length of 2 or more means the range left the file, which is
      // already a fault.
      if (length >= 2 && !stored.empty())
        in.fault(i18n::format(_("%s: article without its 0 byte"), what.c_str()));
      if (length < 2)
        in.fault(i18n::format(_("%s: article of length %u holds no text"), what.c_str(), length));
      section.article = text;
    } else {
      section.article = text.substr(0, zero);
      // The rest as the file holds it, to the length, an odd last byte too.
      const auto held =
          std::uint64_t{at} + length <= file.size() ? file.subspan(at, length) : stored;
      // `stored` is the beginning of `held`, so `zero` marks the same byte in both.
      std::string rest = complemented(held).substr(zero + 1);
      // The pad is recognised by parity: a 0 byte at an even place leaves an odd length, as with
      // "ABCD", and the writer adds one more. After an odd place a single 0 is not the writer's
      // pad, so it is kept.
      if (rest == std::string_view("\0", 1) && zero % 2 == 0) rest.clear();  // the writer's pad
      section.article_rest = std::move(rest);
    }

    if (section.music_file < 0 || section.music_file > 9) {
      // The number is checked before it is used as an index into `music` and `sequences`.
      in.fault(
          i18n::format(_("%s: music file %d is outside 0 to 9"), what.c_str(), section.music_file));
    } else if (const int n = section.music_file; issue.music[n].empty()) {
      // The viewer loads the file even for silence, and a length of 0 ends it.
      in.fault(i18n::format(_("%s: music file %d is absent"), what.c_str(), n));
    } else if (section.sequence != 9 &&
               (section.sequence < 0 || section.sequence >= sequences[n])) {
      // Sequence 9 passed the test above, since it means no music. Otherwise a file with 2
      // sequences allows 0 and 1.
      in.fault(
          i18n::format(P_("%s: sequence %d is not in music file %d (%d sequence)",
                          "%s: sequence %d is not in music file %d (%d sequences)", sequences[n]),
                       what.c_str(), section.sequence, n, sequences[n]));
    }
    // A section with faults is kept too, so positions in `sections` match the records in the
    // table.
    issue.sections.push_back(std::move(section));
  }
  return result;
}

}  // namespace authoring
