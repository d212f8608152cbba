// quirvan-issue as a user meets it: files in, files and messages out.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "authoring/issue_file.h"
#include "authoring/midi.h"
#include "tests/support/bytes.h"
#include "tests/support/outputs.h"
#include "tests/support/process.h"
#include "tests/support/smf_fixture.h"
#include "tests/support/tool_test.h"
#include "tests/support/viewer.h"
#include "tests/support/xmi_fixture.h"

namespace {

namespace fs = std::filesystem;
using authoring::Bytes;

using Outcome = support::Outcome;
using support::read_file;
using support::write_file;

// "a b c" as the words a, b and c.
std::vector<std::string> words(const std::string& line) {
  // Extraction with >> skips runs of blanks, tabs and line ends and yields no empty word, so an
  // empty line gives an empty list and two texts that differ only in their line breaks give equal
  // lists. The reflow test relies on the second, the command line tests on the first.
  std::istringstream in(line);
  std::vector<std::string> list;
  for (std::string w; in >> w;) list.push_back(w);
  return list;
}

// Each test writes its input files, runs the tool with a list of arguments and reads back status,
// out and err. path(name) gives a file of the test's folder as a filesystem path, at(name) gives
// it as the string that goes on the command line or is looked for in a message.
class QuirvanIssue : public support::ToolTest {
 protected:
  QuirvanIssue() : ToolTest(QUIRVAN_ISSUE, "issue_test_") {}
};

// A program change, then one note of a quarter at 96 ticks a quarter.
Bytes one_note_song() {
  // The note-on's velocity, 100, is the ninth byte from the end: the note-off event with its delay
  // of 60h takes four bytes after it, the end of track another four. Two cases below overwrite
  // that byte by its distance from the end, so events added after the note would break them.
  return {'M',  'T', 'h', 'd',  0,    0,  0, 6, 0,    0,    0,    1, 0,
          96,   'M', 'T', 'r',  'k',  0,  0, 0, 16,   0,    0xC0, 3, 0,
          0x90, 60,  100, 0x60, 0x80, 60, 0, 0, 0xFF, 0x2F, 0};
}

// An issue that uses every corner the round trip must keep.
authoring::Issue fixture() {
  authoring::Issue issue;
  // The lengths are 3, 1, 2, 5000 and 3 samples. Only one sound is long, so a length of 5000
  // identifies it in the output of info, and the values include both ends of a byte, 0 and 255.
  issue.sounds = {{0, 128, 255}, {1}, {2, 3}, Bytes(5000, 130), {200, 50, 200}};
  // The one event list is stored twice in music file 0 and once in music file 3. That gives the
  // MIDI names music0_0, music0_1 and music3_0, and makes sequence 1 valid in file 0 but out of
  // range in file 3.
  auto sequences = authoring::xmi_events_from_smf(one_note_song(), "song.mid");
  sequences.push_back(sequences.front());
  issue.music[0] = authoring::xmi_from_sequences(sequences);
  issue.music[3] = authoring::xmi_from_sequences({sequences.front()});  // 1 and 2 absent
  issue.title.resize(640 * 480);
  for (std::size_t i = 0; i < issue.title.size(); ++i) {
    // Row plus column, cut to a byte, so the whole range of pixel values occurs: column 255 of row
    // 0 holds 255 and column 255 of row 1 wraps to 0. Neighbouring rows differ by one step, so
    // rows stored in another order would show.
    issue.title[i] = static_cast<std::uint8_t>(i / 640 + i % 640);
  }
  // These are code page 437 bytes, where A4h is ñ and A3h is ú. The literals are split after some
  // escapes because a hex escape takes in each hex digit that follows: written in one piece, the
  // 'a' of "and" or the 'C' of "C195" would become part of the number. The empty phrase must keep
  // its place in the list.
  issue.phrases = {"Bienvenidos a QUIRVAN", "",
                   "\xA4"
                   "and\xA3 \x01 {llaves} \xFE"
                   "C195",
                   // Drawn as glyphs in the ticker; the last byte is a CR.
                   "tab\there\r"};
  // The numbers after each article are its music file and its sequence. Section 3 names sequence
  // 9, which info and the manifest show as "none". Its article is empty, and its caption is 8 + 61
  // = 69 bytes, which with the closing 0 fills the 70-byte field. The second article holds escape
  // bytes in odd forms and a lone CR, which must come back as they are.
  issue.sections = {
      {"Editorial",
       "\xFE"
       "C197T\xA1tulo\n\n\xFE"
       "C193Texto\tcon tab {y llaves}\n",
       0, 0},
      {"Se\xA4"
       "ales",
       "\xFE"
       "c123 raro \xFE"
       "C999 \xFE"
       "P \r fin",
       3, 0},
      {"Silencio" + std::string(61, '.'), "", 0, 9},  // the longest caption, 69 bytes
  };
  return issue;
}

// Keys are paths relative to the root, so the trees of two folders with different names compare
// equal when their files do. Only regular files enter the map; an empty folder makes no
// difference.
std::map<std::string, std::string> tree(const fs::path& root) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    if (e.is_regular_file()) files[fs::relative(e.path(), root).string()] = read_file(e.path());
  }
  return files;
}

// Two comparisons are needed. The equal .dat files show that build loses nothing of what extract
// wrote; the equal trees show that extracting the rebuilt file gives the same texts, images and
// manifest.
TEST_F(QuirvanIssue, ExtractBuildExtractGivesEveryByteBack) {
  write_file(path("a.dat"), authoring::write_issue(fixture()));
  Outcome r = run({"extract", at("a.dat"), "-o", at("one")});
  ASSERT_EQ(r.status, 0) << r.err;
  r = run({"build", at("one/issue.toml"), "-o", at("b.dat")});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(read_file(path("b.dat")), read_file(path("a.dat")));
  r = run({"extract", at("b.dat"), "-o", at("two")});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(tree(path("one")), tree(path("two")));
  // One Standard MIDI file per sequence comes out beside each image.
  EXPECT_TRUE(fs::exists(path("one/music/music0_1.mid")));
  EXPECT_TRUE(fs::exists(path("one/music/music3_0.mid")));
  // The stored escape FEh C197 must appear as readable markup, and the byte A1h as í in UTF-8. The
  // round trip alone would also pass if the raw bytes were copied to the text file.
  EXPECT_NE(read_file(path("one/articles/section01.txt")).find("{color AZUL}Título"),
            std::string::npos);
}

// A caption travels through the TOML manifest, where a one-line string can't hold a raw line end
// and a multi-line string drops a line end that directly follows its opening quotes. Captions that
// begin with, end with or consist of line ends therefore need escaping to survive, CR as well as
// LF.
TEST_F(QuirvanIssue, ExtractBuildKeepsCaptionsOfLineEnds) {
  authoring::Issue issue = fixture();
  issue.sections[0].caption = "\nEditorial\r\n";
  issue.sections[1].caption = "\n\n";
  write_file(path("a.dat"), authoring::write_issue(issue));
  ASSERT_EQ(run({"check", at("a.dat")}).status, 0);
  ASSERT_EQ(run({"extract", at("a.dat"), "-o", at("d")}).status, 0);
  const Outcome r = run({"build", at("d/issue.toml"), "-o", at("b.dat")});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(read_file(path("b.dat")), read_file(path("a.dat")));
}

// What a real file can hold that the viewer never shows comes back too: a
// caption written over a longer one, an article written over a longer one.
TEST_F(QuirvanIssue, ExtractBuildKeepsWhatTheViewerNeverShows) {
  // A case changes the caption or the article, and an empty string leaves that part alone. The
  // values with a 0 inside are built with an explicit length, because a string made from a plain
  // literal would end at the first 0.
  struct Case {
    const char* name;
    std::string caption_field;  // written over the first section's field; empty: as it is
    std::string article;        // the second section's article, 0 bytes and all
  };
  const Case cases[] = {
      {"a caption over a longer one", std::string("Hola\0", 5), ""},
      {"its rest holds a 0 and controls", std::string("Hola\0ab\0\x01\x7F\xFE", 11), ""},
      {"the rest fills the field", std::string("H\0", 2) + std::string(68, 'z'), ""},
      {"an article over a longer one", "", std::string("nuevo\0texto viejo", 17)},
      {"its rest ends in zeros", "", std::string("a\0xy\0\0\0", 7)},
      {"a pad that is not 0", "", std::string("ab\0X", 4)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    authoring::Issue issue = fixture();
    // Long enough to leave a visible rest: with "Hola" and its 0 copied over it, the field reads
    // "Hola", 0, "rial de este mes, el mejor". The viewer stops at the 0, but the rest must come
    // back too.
    issue.sections[0].caption = "Editorial de este mes, el mejor";
    if (!c.article.empty()) issue.sections[1].article = c.article;
    authoring::Layout layout;
    Bytes file = authoring::write_issue(issue, &layout);
    // The caption is changed in the finished bytes, so the field holds just what the case says. It
    // starts at byte 10 of the 80-byte section record and has 70 bytes; the longest case, 2 + 68,
    // fills it to the last byte, and one byte more would run into the next record.
    std::copy(c.caption_field.begin(), c.caption_field.end(), file.begin() + layout.sections + 10);
    const std::string dir = support::case_name(c.name);
    write_file(path(dir + ".dat"), file);
    const Outcome check = run({"check", at(dir + ".dat")});
    ASSERT_EQ(check.status, 0) << check.out;
    ASSERT_EQ(run({"extract", at(dir + ".dat"), "-o", at(dir)}).status, 0);
    const Outcome r = run({"build", at(dir + "/issue.toml"), "-o", at(dir + "_back.dat")});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string back = read_file(path(dir + "_back.dat")),
                      was = read_file(path(dir + ".dat"));
    // The form with both ends stops at the shorter text, so a rebuilt file that is too short is
    // still compared within bounds. The offset is only for the message; the comparison of the
    // whole strings decides.
    const auto differ = std::mismatch(was.begin(), was.end(), back.begin(), back.end());
    EXPECT_TRUE(back == was) << "first difference at byte " << differ.first - was.begin() << " of "
                             << was.size() << " (built " << back.size() << ")";
  }
}

// Whatever the file holds where the resources and the records are, when check
// passes it, extract then build gives it back byte for byte: bytes changed at
// random in every kind of place, each file that check passes built back.
TEST_F(QuirvanIssue, ExtractBuildGivesBackEveryFileCheckPasses) {
  // The layout tells where write_issue put each part. The regions below cover contents and record
  // fields but leave out the index, the positions and lengths, so a change alters what is stored
  // and not where it is looked for.
  authoring::Layout where;
  const Bytes original = authoring::write_issue(fixture(), &where);
  struct Region {
    std::size_t at, length;
  };
  std::vector<Region> regions = {{4, 3}};  // the opening sound
  for (std::size_t k = 0; k < 4; ++k) {    // the other sounds, from the index
    // The index holds four pairs of position and length, 8 bytes a pair, from its byte 4. They end
    // at 4 + 4 * 8 = 36, where the music positions begin.
    regions.push_back({support::u32(original, where.index + 4 + 8 * k),
                       support::u32(original, where.index + 8 + 8 * k)});
  }
  for (std::size_t n : {0u, 3u}) {  // the music images
    // Ten 4-byte positions start at byte 36 of the index and ten lengths at 36 + 40 = 76, one for
    // each music file from 0 to 9. Only files 0 and 3 are present in the fixture.
    regions.push_back({support::u32(original, where.index + 36 + 4 * n),
                       support::u32(original, where.index + 76 + 4 * n)});
  }
  // The first 1078 bytes of the title are skipped, so changes fall on its 640 x 480 pixels of one
  // byte each.
  regions.push_back({where.title + 1078, 640 * 480});
  for (std::size_t k = 0; k < where.phrases.size(); ++k) {
    // A phrase ends where the next one starts, and the last one where the first article starts.
    // Taking off the CR LF leaves the text alone: for the empty phrase the distance is 2 and the
    // length 0, which the loop below skips. Were the line end included, a change there could join
    // or split phrases.
    const std::size_t end = k + 1 < where.phrases.size() ? where.phrases[k + 1] : where.articles[0];
    regions.push_back({where.phrases[k], end - where.phrases[k] - 2});  // not its CR LF
  }
  for (std::size_t k = 0; k < where.articles.size(); ++k) {
    // The article's length is the 4 bytes at offset 4 of its record. The 72 bytes from offset 8
    // are the music number, the sequence number and the 70 bytes of caption, up to the end of the
    // record.
    regions.push_back({where.articles[k], support::u32(original, where.sections + 80 * k + 4)});
    regions.push_back({where.sections + 80 * k + 8, 72});  // music, sequence and caption
  }
  // A fixed seed makes each run try the same files, so a failing name such as v17 can be made
  // again. The multiplication wraps at 32 bits as unsigned arithmetic does. The low 8 bits are
  // dropped because the low bits of such a generator repeat after a short cycle. The argument must
  // not be 0, as it divides.
  std::uint32_t seed = 12345;
  auto next = [&](std::size_t below) {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<std::size_t>(seed >> 8) % below;
  };
  int built = 0;
  // Files that the reader rejects cost an attempt but no run of the tool. The loop ends at 24
  // files built or 2000 attempts, whichever comes first.
  for (int attempt = 0; attempt < 2000 && built < 24; ++attempt) {
    Bytes file = original;
    for (std::size_t changes = 1 + next(3); changes > 0; --changes) {
      // The region is drawn first and the byte in it second, so a phrase of a few bytes is hit as
      // often as the 307,200 pixels of the title. Drawn over the whole file, nearly all changes
      // would fall in the title.
      const Region& r = regions[next(regions.size())];
      if (r.length > 0) file[r.at + next(r.length)] = static_cast<std::uint8_t>(next(256));
    }
    // A change may write the value that was there already, which would only repeat the plain round
    // trip. The reader is called directly here to pick the files; the check command that follows
    // must agree with it.
    if (file == original || !authoring::read_issue(file).faults.empty()) continue;
    const std::string name = "v" + std::to_string(attempt);
    write_file(path(name + ".dat"), file);
    ASSERT_EQ(run({"check", at(name + ".dat")}).status, 0) << name;
    const Outcome extracted = run({"extract", at(name + ".dat"), "-o", at(name)});
    ASSERT_EQ(extracted.status, 0) << name << ": " << extracted.err;
    const Outcome r = run({"build", at(name + "/issue.toml"), "-o", at(name + "_back.dat")});
    ASSERT_EQ(r.status, 0) << name << ": " << r.err;
    const std::string back = read_file(path(name + "_back.dat"));
    const std::string was(file.begin(), file.end());
    const auto differ = std::mismatch(was.begin(), was.end(), back.begin(), back.end());
    EXPECT_TRUE(back == was) << name << ": first difference at byte " << differ.first - was.begin()
                             << " of " << was.size() << " (built " << back.size() << ")";
    // The extracted folder of a file that came back equal is removed to save room, as each holds a
    // whole title. That of a failed one stays for a look at what extract wrote.
    if (back == was) std::filesystem::remove_all(path(name));
    ++built;
  }
  // Without this the test would pass with nothing compared if the reader began to reject nearly
  // all changed files.
  EXPECT_EQ(built, 24);
}

// A stored image may hold a note far longer than its sequence: as a MIDI file
// the sequence lasts as long as the note, too long to build back. The image
// itself builds as it is; extract names the MIDI file and says why now.
TEST_F(QuirvanIssue, ExtractSaysWhichMidiFilesWouldNotBuildBack) {
  authoring::Issue issue = fixture();
  // One note held 25 days (259,200,000 intervals, as a 4-byte quantity), then the end.
  const Bytes held = {0x90, 60, 100, 0xFB, 0xCC, 0xA8, 0x00, 0xFF, 0x2F, 0x00};
  // In an XMI sequence a note-on carries its own length and the next event doesn't wait for it, so
  // the sequence ends at once while its note runs on. A MIDI file needs a note-off 25 days later:
  // 259,200,000 intervals at 120 a second are the 2,160,000 s of the message.
  issue.music[3] = authoring::xmi_from_sequences({held});
  write_file(path("a.dat"), authoring::write_issue(issue));
  ASSERT_EQ(run({"check", at("a.dat")}).status, 0);
  const Outcome extracted = run({"extract", at("a.dat"), "-o", at("d")});
  ASSERT_EQ(extracted.status, 0) << extracted.err;
  EXPECT_NE(extracted.err.find("warning: " + at("d/music/music3_0.mid") +
                               ": not a usable Standard MIDI file: it lasts 2160000 s"),
            std::string::npos)
      << extracted.err;
  EXPECT_NE(
      extracted.err.find("(so it would not build back; " + at("d/music/music3.xmi") + " does)\n"),
      std::string::npos)
      << extracted.err;
  // The MIDI files of music 0 are written as well and would build back, so the warning may come
  // only once.
  EXPECT_EQ(support::count(extracted.err, "would not build back"), 1) << extracted.err;
  // As the manifest is, it builds back; as the warning says, the MIDI file does not.
  Outcome r = run({"build", at("d/issue.toml"), "-o", at("b.dat")});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(read_file(path("b.dat")), read_file(path("a.dat")));
  std::string manifest = read_file(path("d/issue.toml"));
  const std::string named = "xmi = \"music/music3.xmi\"";
  ASSERT_NE(manifest.find(named), std::string::npos) << manifest;
  // The manifest is switched from the stored image to the MIDI file that extract warned about.
  // Build must now fail with the same reason, which shows that the warning was true. The search is
  // asserted first because replace throws when given a position that was not found.
  manifest.replace(manifest.find(named), named.size(), "midi = [\"music/music3_0.mid\"]");
  write_file(path("d/issue.toml"), manifest);
  r = run({"build", at("d/issue.toml"), "-o", at("c.dat")});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find(at("d/music/music3_0.mid") +
                       ": not a usable Standard MIDI file: it lasts 2160000 s"),
            std::string::npos)
      << r.err;
}

// A stored article may hold lines that build now refuses: extract says to keep them.
TEST_F(QuirvanIssue, ExtractBuildKeepsLinesTheWindowRestarts) {
  authoring::Issue issue = fixture();
  // A tab counts as 8 columns here, so the third line measures 8 + 75 = 83 and the second 100.
  // Both are over the 80 after which the window starts the line again.
  issue.sections[1].article = "corta\n" + std::string(100, 'x') + "\n\t" + std::string(75, 'y');
  write_file(path("a.dat"), authoring::write_issue(issue));
  ASSERT_EQ(run({"check", at("a.dat")}).status, 0);
  ASSERT_EQ(run({"extract", at("a.dat"), "-o", at("d")}).status, 0);
  const std::string manifest = read_file(path("d/issue.toml"));
  // First and last find agree when the key occurs once or not at all. That it does occur shows in
  // the build below: it succeeds with warnings on lines that it refuses in an article without the
  // key.
  EXPECT_EQ(manifest.find("keep_long_lines"), manifest.rfind("keep_long_lines")) << manifest;
  const Outcome r = run({"build", at("d/issue.toml"), "-o", at("b.dat")});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("section02.txt:2: line of 100 characters restarts at 81"), std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("section02.txt:3: line of 83 characters restarts at 81"), std::string::npos)
      << r.err;
  EXPECT_EQ(read_file(path("b.dat")), read_file(path("a.dat")));
}

// Each case spoils a freshly extracted folder in one way, then expects status 1, all its words in
// the errors and no output file. The words pin down the file, the line and often the column, so a
// change in how positions are counted shows up here.
TEST_F(QuirvanIssue, BuildRefusesBadInputSayingWhatAndWhere) {
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> spoil;
    std::vector<std::string> words;
  };
  // Replaces the first occurrence only. The assertion leaves just this function when the text
  // isn't there; the folder is then unspoilt, the build succeeds and the case also fails on its
  // status.
  auto edit = [](const fs::path& file, const std::string& from, const std::string& to) {
    std::string text = read_file(file);
    const auto at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
    write_file(file, text);
  };
  const Case cases[] = {
      {"long phrase",
       [](const fs::path& d) {
         write_file(d / "phrases.txt", "uno\n" + std::string(199, 'x') + "\n");
       },
       {"phrases.txt:2:", "199 characters", "198"}},
      {"phrase holding a line end",
       [](const fs::path& d) { write_file(d / "phrases.txt", "uno\ndos ◙ tres\n"); },
       {"phrases.txt:2:", "U+25D9", "ends the phrase"}},
      {"phrase holding a 0",
       [](const fs::path& d) { write_file(d / "phrases.txt", std::string("uno\r\nd\0s\n", 9)); },
       {"phrases.txt:2:2:", "a 0 character"}},
      {"no phrases",
       [](const fs::path& d) { write_file(d / "phrases.txt", ""); },
       {"phrases.txt", "0 phrases"}},
      {"unmappable character",
       [](const fs::path& d) { write_file(d / "articles/section02.txt", "hola\nsí €\n"); },
       {"section02.txt:2:4:", "U+20AC"}},
      {"bad markup",
       [](const fs::path& d) { write_file(d / "articles/section01.txt", "a\n{negrita}"); },
       {"section01.txt:2:1:", "unknown markup"}},
      {"unknown colour",
       [](const fs::path& d) { write_file(d / "articles/section01.txt", "{color FUCSIA}"); },
       {"section01.txt:1:1:", "FUCSIA"}},
      {"article too long",
       [](const fs::path& d) {
         // The first line and its end take 40001 bytes, so the limit of 65532 is passed inside the
         // second line, and that is the line the message must name.
         write_file(d / "articles/section03.txt",
                    std::string(40000, 'x') + "\n" + std::string(30000, 'y'));
       },
       {"section03.txt:2:", "65532"}},
      {"sound too long",
       [](const fs::path& d) {
         // The WAV file is kept consistent so that only its length is wrong: the data size at byte
         // 40 is the number of samples, and the RIFF size at byte 4 is that plus the 36 header
         // bytes that follow it. Of 70000 samples 65535 fit, which leaves the 4465 that the
         // message names.
         const std::string old = read_file(d / "sounds/flash.wav");
         Bytes wav(old.begin(), old.end());
         const std::uint32_t n = 70000;
         wav.resize(44 + n, 128);
         support::put32(wav, 40, n);
         support::put32(wav, 4, 36 + n);
         write_file(d / "sounds/flash.wav", wav);
       },
       {"flash.wav", "70000 samples", "4465 samples", "too long"}},
      {"empty sound",
       [](const fs::path& d) {
         // Cut to the bare 44-byte header. Writing the low byte of the RIFF size is enough, since
         // this sound has at most 3 samples and the upper bytes of the size are 0 already.
         const std::string old = read_file(d / "sounds/farewell.wav");
         Bytes wav(old.begin(), old.end());
         wav.resize(44);
         support::put32(wav, 40, 0);
         wav[4] = 36;
         write_file(d / "sounds/farewell.wav", wav);
       },
       {"farewell.wav", "no samples"}},
      {"missing sound",
       [](const fs::path& d) { fs::remove(d / "sounds/opening.wav"); },
       {"opening.wav"}},
      {"small title",
       [](const fs::path& d) {
         // Two bytes of BMP in a file called .png: the message must speak of BMP, because the
         // format is told from the contents and not from the name.
         write_file(d / "title.png", Bytes{'B', 'M'});
       },
       {"title.png", "BMP"}},
      {"music that does not parse",
       [](const fs::path& d) { write_file(d / "music/music0.xmi", "FORM"); },
       {"music0.xmi", "not a usable XMI image"}},
      {"MIDI that does not parse",
       [&](const fs::path& d) {
         // The manifest takes either an xmi image or a list of midi files for a music entry, so
         // the whole key is replaced and not only its value.
         write_file(d / "bad.mid", "MThd");
         edit(d / "issue.toml", "xmi = \"music/music3.xmi\"", "midi = ['bad.mid']");
       },
       {"bad.mid", "Standard MIDI"}},
      // Among several files, the one at fault is named.
      {"MIDI with a data byte of 80h",
       [&](const fs::path& d) {
         // A data byte of a MIDI event must be below 80h. The good file comes first in the list,
         // so a message that blamed the first file, or the entry as a whole, would fail.
         Bytes mid = one_note_song();
         write_file(d / "good.mid", mid);
         mid[mid.size() - 9] = 0x85;  // the note-on's velocity
         write_file(d / "bad.mid", mid);
         edit(d / "issue.toml", "xmi = \"music/music3.xmi\"", "midi = ['good.mid', 'bad.mid']");
       },
       {"bad.mid: ", "data byte 85h"}},
      // Each refused file is named, not only the first.
      {"two MIDI files refused",
       [&](const fs::path& d) {
         // One file fails on an event and the other on its header, and the final count must be 2:
         // an error in the first file must not end the reading of the list.
         Bytes mid = one_note_song();
         mid[mid.size() - 9] = 0x85;
         write_file(d / "bad.mid", mid);
         write_file(d / "worse.mid", "MThd");
         edit(d / "issue.toml", "xmi = \"music/music3.xmi\"", "midi = ['bad.mid', 'worse.mid']");
       },
       {"bad.mid: ", "data byte 85h", "worse.mid: ", "2 errors"}},
      {"MIDI with an absurd delay",
       [&](const fs::path& d) {
         // 44 bytes: a delay of 0FFFFFFFh ticks of a quarter each at the slowest tempo.
         const Bytes mid = {'M',  'T',  'h',  'd',  0,    0,    0,    6, 0,    0,    0,
                            1,    0,    1,    'M',  'T',  'r',  'k',  0, 0,    0,    22,
                            0,    0xFF, 0x51, 3,    0xFF, 0xFF, 0xFF, 0, 0x90, 60,   100,
                            0xFF, 0xFF, 0xFF, 0x7F, 0x80, 60,   0,    0, 0xFF, 0x2F, 0};
         // With one tick a quarter and a tempo of FFFFFFh microseconds, a tick lasts 16.777215 s;
         // 268,435,455 of them are about 4.5 thousand million seconds. The error must come from
         // the limit on what the viewer loads, and must name this file though a good one follows
         // it.
         write_file(d / "slow.mid", mid);
         write_file(d / "good.mid", one_note_song());
         edit(d / "issue.toml", "xmi = \"music/music3.xmi\"", "midi = ['slow.mid', 'good.mid']");
       },
       {"slow.mid: ", "over the 65535 the viewer loads"}},
      {"sequence not in the file",
       [&](const fs::path& d) {
         // Section 2 plays music file 3, which has one sequence, so only number 0 or "none" is
         // accepted. The two keys are matched together because sequence = 0 occurs in another
         // section too.
         edit(d / "issue.toml", "music = 3\nsequence = 0", "music = 3\nsequence = 1");
       },
       {"issue.toml:", "[[section]] 2", "'sequence' must be \"none\" or 0 to 0"}},
      {"absent music file",
       [&](const fs::path& d) { edit(d / "issue.toml", "music = 3", "music = 2"); },
       {"issue.toml:", "[[section]] 2", "music file 2 is not in the manifest"}},
      {"long caption",
       [&](const fs::path& d) {
         // 69 bytes are the most a caption may take, as its field of 70 must also hold the closing
         // 0.
         edit(d / "issue.toml", "\"Editorial\"", "\"" + std::string(70, 'c') + "\"");
       },
       {"issue.toml:", "[[section]] 1", "70 characters; at most 69"}},
      {"caption without code page 437 form",
       [&](const fs::path& d) { edit(d / "issue.toml", "\"Editorial\"", "\"Edi€\""); },
       {"issue.toml:", "caption", "U+20AC"}},
      {"misspelt key",
       [&](const fs::path& d) {
         // The key is spoilt in the third section, so the first caption with the right spelling
         // must not hide it. What the message says of the key that is then missing is tested with
         // the other mistakes further down.
         edit(d / "issue.toml", "caption = \"Silencio", "captoin = \"Silencio");
       },
       {"issue.toml:", "unknown key 'captoin'"}},
      // A manifest names files inside its folder, never elsewhere on the machine.
      {"path climbing out of the folder",
       [&](const fs::path& d) {
         // A usable WAV file is put at the place the path leads to, one level above the folder.
         // The build must then refuse the path for what it is and can't fail merely because
         // nothing is there. The leading "sounds/" makes the climb start inside the folder, so
         // looking at the first part of the path would not catch it.
         fs::copy_file(d / "sounds/flash.wav", d.parent_path() / (d.filename().string() + ".wav"));
         edit(d / "issue.toml", "\"sounds/flash.wav\"",
              "\"sounds/../../" + d.filename().string() + ".wav\"");
       },
       {"issue.toml:", "[sounds]", "is not a file inside the manifest's folder"}},
      {"absolute path",
       [&](const fs::path& d) {
         // The file named exists and lies inside the folder, so the path is refused only for being
         // absolute.
         edit(d / "issue.toml", "\"articles/section02.txt\"",
              "\"" + (d / "articles/section01.txt").string() + "\"");
       },
       {"issue.toml:", "[[section]] 2", "is not a file inside the manifest's folder"}},
      {"MIDI path climbing out of the folder",
       [&](const fs::path& d) {
         // Paths in a midi list are held to the same rule as the other file names. Nothing exists
         // at this path, so the message must be about the folder and not about a file that can't
         // be opened.
         edit(d / "issue.toml", "xmi = \"music/music3.xmi\"", "midi = ['../../x.mid']");
       },
       {"issue.toml:", "[[music]] 3", "'../../x.mid' is not a file inside"}},
      {"TOML syntax",
       [&](const fs::path& d) { edit(d / "issue.toml", "[sounds]", "[sounds"); },
       {"issue.toml:"}},
  };
  const Bytes issue = authoring::write_issue(fixture());
  write_file(path("a.dat"), issue);
  for (const Case& c : cases) {
    // The case's number is its distance from the start of the array, which works only while the
    // loop takes the cases by reference. Each case gets its own folder and output name, so nothing
    // spoilt carries over to the next.
    const std::string name = std::string("case_") + std::to_string(&c - cases);
    ASSERT_EQ(run({"extract", at("a.dat"), "-o", at(name)}).status, 0);
    c.spoil(path(name));
    const Outcome r = run({"build", at(name + "/issue.toml"), "-o", at(name + ".dat")});
    // Status 1 stands for bad input, as opposed to the 2 of a wrong command line.
    EXPECT_EQ(r.status, 1) << c.name << ": " << r.err;
    for (const std::string& w : c.words) {
      EXPECT_NE(r.err.find(w), std::string::npos) << c.name << ": no '" << w << "' in " << r.err;
    }
    EXPECT_FALSE(fs::exists(path(name + ".dat"))) << c.name;
  }
}

TEST_F(QuirvanIssue, PhrasesFileMayEndItsLinesWithCrLf) {
  write_file(path("a.dat"), authoring::write_issue(fixture()));
  ASSERT_EQ(run({"extract", at("a.dat"), "-o", at("d")}).status, 0);
  // Three things at once: the CR must not stay in the phrases, the empty line must remain a
  // phrase, and the last line counts though no line end follows it.
  write_file(path("d/phrases.txt"), "uno\r\n\r\ndos\r\ntres");
  const Outcome r = run({"build", at("d/issue.toml"), "-o", at("b.dat")});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string built = read_file(path("b.dat"));
  const auto back = authoring::read_issue(Bytes(built.begin(), built.end()));
  EXPECT_EQ(back.issue.phrases, (std::vector<std::string>{"uno", "", "dos", "tres"}));
}

TEST_F(QuirvanIssue, BuildRefusesLinesTheWindowRestartsAndCanReflowThem) {
  write_file(path("a.dat"), authoring::write_issue(fixture()));
  ASSERT_EQ(run({"extract", at("a.dat"), "-o", at("d")}).status, 0);
  std::string prose;
  // Ten words of 9 characters and thirty of 10, each with its blank, make 90 + 300 = 390, the
  // length in the message below.
  for (int k = 0; k < 40; ++k) prose += "palabra" + std::to_string(k) + " ";
  write_file(path("d/articles/section01.txt"),
             "corta\n" + std::string(75, 'a') + "\n" + prose + "\n  " + std::string(70, 'c'));
  Outcome r = run({"build", at("d/issue.toml"), "-o", at("b.dat")});
  // There are two limits. A line of 75 is only warned about, while one over 80 is an error, placed
  // at column 81 where the window starts it again. The error alone makes the build fail.
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_NE(r.err.find("warning: " + path("d/articles/section01.txt").string() + ":2: line of 75"),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("section01.txt:3:81: line of 390 characters restarts at 81"),
            std::string::npos)
      << r.err;
  EXPECT_FALSE(fs::exists(path("b.dat")));

  std::string manifest = read_file(path("d/issue.toml"));
  // The key goes in right after the first section's heading, so it belongs to that section only.
  // The other articles are left as they were extracted.
  manifest.replace(manifest.find("[[section]]"), 11, "[[section]]\nreflow = true");
  write_file(path("d/issue.toml"), manifest);
  r = run({"build", at("d/issue.toml"), "-o", at("b.dat")});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string built = read_file(path("b.dat"));
  const auto article =
      authoring::read_issue(Bytes(built.begin(), built.end())).issue.sections[0].article;
  // Compared as words, the text shows that reflowing moved only blanks and line ends: no word
  // lost, split or put in another order.
  EXPECT_EQ(words(article),
            words("corta " + std::string(75, 'a') + " " + prose + std::string(70, 'c')));
  // The paragraph is filled to the window; the indented line stays as written.
  EXPECT_NE(article.find("\n  " + std::string(70, 'c')), std::string::npos);
  std::istringstream lines(article);
  for (std::string line; std::getline(lines, line);) {
    // Two lines are exempt: the word of 75 letters a, which can't be broken, and the indented
    // line, which is kept as written. All others must fit in 74. An empty line is no problem,
    // since index 0 of an empty string gives a 0 character.
    if (line[0] != 'a' && line[0] != ' ') {
      EXPECT_LE(line.size(), 74u) << line;
    }
  }
}

TEST_F(QuirvanIssue, BuildReportsEveryMistakeInOneRun) {
  write_file(path("a.dat"), authoring::write_issue(fixture()));
  ASSERT_EQ(run({"extract", at("a.dat"), "-o", at("d")}).status, 0);
  // Columns count characters, not bytes: € is the fifth character of its line. In the next file
  // the byte F1h is no valid UTF-8 and is reported at column 3.
  write_file(path("d/articles/section01.txt"), "uno €\n{negrita}\n");
  write_file(path("d/articles/section02.txt"), "ni\xF1o\n");  // Latin-1
  // The file begins with a UTF-8 byte order mark, which must be neither an error nor part of the
  // first phrase. The lines after it keep their numbers 2 and 3.
  write_file(path("d/phrases.txt"), "\xEF\xBB\xBFuno\ndos ◙\n" + std::string(199, 'x') + "\n");
  std::string manifest = read_file(path("d/issue.toml"));
  // A misspelt key counts twice, once as unknown and once as the key then missing. With both such
  // keys that makes 4 errors; the odd key in [sounds], the caption with €, two errors in section
  // 1, one in section 2 and two in the phrases bring the total to the 11 expected below.
  manifest.replace(manifest.find("caption = \"Silencio"), 9, "captoin = ");
  manifest.replace(manifest.find("\"Editorial\""), 11, "\"Edi€\"");
  manifest.replace(manifest.find("article = \"articles/section03.txt\""), 7, "articel");
  // The TOML escape puts a real bell character inside the key. The message must show it as \x07,
  // and the suggestion must still find 'flash'.
  manifest.replace(manifest.find("[sounds]"), 8, "[sounds]\n\"fla\\u0007sh\" = 1");
  write_file(path("d/issue.toml"), manifest);
  const Outcome r = run({"build", at("d/issue.toml"), "-o", at("b.dat")});
  EXPECT_EQ(r.status, 1);
  for (const char* w :
       {"section01.txt:1:5: U+20AC", "section01.txt:2:1: unknown markup",
        "section02.txt:1:3: malformed UTF-8; the file looks like Latin-1", "phrases.txt:2: U+25D9",
        "phrases.txt:3: phrase of 199 characters", "unknown key 'captoin'; did you mean 'caption'?",
        "unknown key 'fla\\x07sh'; did you mean 'flash'?", "caption", "U+20AC",
        "'caption' is missing", "unknown key 'articel'; did you mean 'article'?",
        "[[section]] 3: 'article' is missing", "11 errors"}) {
    EXPECT_NE(r.err.find(w), std::string::npos) << "no '" << w << "' in " << r.err;
  }
  EXPECT_EQ(r.err.find('\a'), std::string::npos);  // never raw on the terminal
  EXPECT_FALSE(fs::exists(path("b.dat")));
}

// A 24-bit BMP of 640 x 480: dark red at the left to yellow at the right.
Bytes gradient_bmp() {
  // A 14-byte file header and a 40-byte information header, then 3 bytes a pixel. A row takes 640
  // * 3 = 1920 bytes, a multiple of 4, so no padding is needed. The order of the rows doesn't
  // matter, as all are alike.
  Bytes bmp(54 + 640 * 480 * 3, 0);
  bmp[0] = 'B';
  bmp[1] = 'M';
  support::put32(bmp, 10, 54);
  support::put32(bmp, 14, 40);
  support::put32(bmp, 18, 640);
  support::put32(bmp, 22, 480);
  bmp[26] = 1;
  bmp[28] = 24;
  for (std::size_t i = 0; i < 640 * 480; ++i) {
    // Pixels are stored blue, green, red, so offset 1 is green and 2 is red. Green runs from 0 at
    // column 0 to 639 * 255 / 639 = 255 at column 639.
    bmp[54 + 3 * i + 1] = static_cast<std::uint8_t>(i % 640 * 255 / 639);  // green
    bmp[54 + 3 * i + 2] = 255;                                             // red
  }
  return bmp;
}

TEST_F(QuirvanIssue, BuildSaysHowFarATrueColourTitleMoved) {
  write_file(path("a.dat"), authoring::write_issue(fixture()));
  ASSERT_EQ(run({"extract", at("a.dat"), "-o", at("d")}).status, 0);
  write_file(path("d/title.png"), gradient_bmp());  // the name does not matter, the bytes do
  // Two builds of one picture, first with error diffusion, which is on unless the manifest says
  // otherwise, then with dither = false. Both succeed and report the colour error.
  Outcome r = run({"build", at("d/issue.toml"), "-o", at("b.dat")});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(
      r.err.find("title.png: mapped to the fixed colours with error diffusion; colour error "),
      std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find(" on average, worst "), std::string::npos) << r.err;
  std::string manifest = read_file(path("d/issue.toml"));
  manifest.replace(manifest.find("[issue]"), 7, "[issue]\ndither = false");
  write_file(path("d/issue.toml"), manifest);
  r = run({"build", at("d/issue.toml"), "-o", at("c.dat")});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("title.png: mapped to the fixed colours; colour error "), std::string::npos)
      << r.err;
  // The results must differ, which shows that the key changes the pixels and not just the message.
  EXPECT_NE(read_file(path("b.dat")), read_file(path("c.dat")));
}

TEST_F(QuirvanIssue, BuildStopsListingMistakesAtFifty) {
  write_file(path("a.dat"), authoring::write_issue(fixture()));
  ASSERT_EQ(run({"extract", at("a.dat"), "-o", at("d")}).status, 0);
  std::string bad;
  for (int k = 0; k < 60; ++k) bad += "€\n";
  write_file(path("d/articles/section01.txt"), bad);
  const Outcome r = run({"build", at("d/issue.toml"), "-o", at("b.dat")});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("section01.txt:50:1:"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("section01.txt:51:1:"), std::string::npos) << r.err;
  // Past the fifty shown it stops looking: none are counted that will not be shown.
  EXPECT_NE(r.err.find("more errors not shown: it stops looking after 50\n"), std::string::npos)
      << r.err;
  EXPECT_EQ(r.err.find("60 errors"), std::string::npos) << r.err;
}

// What cannot be an article is refused before it is read, and a text that is
// all mistakes is read only as far as the mistakes shown.
TEST_F(QuirvanIssue, BuildReadsAnArticleOnlyAsFarAsItsLimits) {
  write_file(path("a.dat"), authoring::write_issue(fixture()));
  ASSERT_EQ(run({"extract", at("a.dat"), "-o", at("d")}).status, 0);
  // 100 MB, all holes: nothing of it is read.
  { std::ofstream(path("d/articles/section01.txt")); }
  // The file is extended without writing, so on most file systems it takes almost no room. Its
  // size alone is over the limit of 1,048,576 bytes, and the message must give that limit.
  fs::resize_file(path("d/articles/section01.txt"), 100'000'000);
  std::string noise(1'000'000, '\0');
  std::uint32_t seed = 1;
  // The top byte of each step is taken, as the high bits of this generator are its best ones. The
  // fixed seed gives the same noise in each run.
  for (char& c : noise) c = static_cast<char>((seed = seed * 1664525u + 1013904223u) >> 24);
  write_file(path("d/articles/section02.txt"), noise);
  const Outcome r = run({"build", at("d/issue.toml"), "-o", at("b.dat")});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("section01.txt: more than the 1048576 bytes an article's file may take "
                       "(stored, at most 65532)\n"),
            std::string::npos)
      << r.err.substr(0, 2000);
  EXPECT_NE(r.err.find("malformed UTF-8 ("), std::string::npos) << r.err.substr(0, 2000);
  // Exactly 50 errors: the refused article takes one of them and the noise fills the rest. A
  // million bytes of noise hold far more mistakes than that. The failure messages are cut to 2000
  // characters to stay readable.
  EXPECT_EQ(support::count(r.err, ": error: "), 50) << r.err.substr(0, 2000);
  EXPECT_NE(r.err.find("more errors not shown: it stops looking after 50\n"), std::string::npos);
  EXPECT_FALSE(fs::exists(path("b.dat")));
}

TEST_F(QuirvanIssue, BuildWarnsWhatTheViewerWillDoUnasked) {
  authoring::Issue issue = fixture();
  issue.sections[0].article =
      "\xFE"
      "C195rojo\ny luego\n";
  // Three sections and thirty more make 33, two over the 31 that the menu shows. This is a
  // warning, since a file may hold up to 128.
  for (int k = 0; k < 30; ++k) issue.sections.push_back({"Más " + std::to_string(k), "x", 3, 0});
  write_file(path("a.dat"), authoring::write_issue(issue));
  ASSERT_EQ(run({"extract", at("a.dat"), "-o", at("d")}).status, 0);
  Outcome r = run({"build", at("d/issue.toml"), "-o", at("b.dat")});
  ASSERT_EQ(r.status, 0) << r.err;
  for (const char* w :
       {"[[section]] 3 'Silencio", "sequence \"none\" in music file 0 stops the menu's music",
        "33 sections; the menu shows 31",
        "section01.txt:2: the colour ROJO set on line 1 colours line 2 only while line 1 is in "
        "the window"}) {
    EXPECT_NE(r.err.find(w), std::string::npos) << "no '" << w << "' in " << r.err;
  }
  // check reads the same from the issue file, and they are no faults.
  r = run({"check", at("a.dat")});
  EXPECT_EQ(r.status, 0) << r.out;
  // The same warnings as from build, but the sections are counted from 0 here and from 1 in the
  // manifest: 'Silencio' is section 2 for check and [[section]] 3 for build. They go to the output
  // with the report, and the status stays 0.
  for (const char* w : {"warning: 33 sections; the menu shows 31", "warning: section 2 'Silencio",
                        "sequence \"none\" in music file 0",
                        "warning: section 0 article:2: the colour ROJO set on line 1 colours "
                        "line 2 only",
                        "no faults"}) {
    EXPECT_NE(r.out.find(w), std::string::npos) << "no '" << w << "' in " << r.out;
  }
  // Asked to, the build repeats the colour instead.
  std::string manifest = read_file(path("d/issue.toml"));
  manifest.replace(manifest.find("[issue]"), 7, "[issue]\nrepeat_color = true");
  write_file(path("d/issue.toml"), manifest);
  r = run({"build", at("d/issue.toml"), "-o", at("c.dat")});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err.find("the colour ROJO"), std::string::npos) << r.err;
  const std::string built = read_file(path("c.dat"));
  // The escape is written again at the start of the second line, so that line keeps its colour
  // after the first has left the window.
  EXPECT_EQ(authoring::read_issue(Bytes(built.begin(), built.end())).issue.sections[0].article,
            "\xFE"
            "C195rojo\n\xFE"
            "C195y luego\n");
}

// A sequence the music driver finds past the CAT counts in every command.
TEST_F(QuirvanIssue, BuildInfoAndCheckCountSequencesAsTheViewer) {
  write_file(path("a.dat"), authoring::write_issue(fixture()));
  ASSERT_EQ(run({"extract", at("a.dat"), "-o", at("d")}).status, 0);
  const std::string image = read_file(path("d/music/music3.xmi"));
  const auto cat = image.find("CAT ");
  ASSERT_NE(cat, std::string::npos);
  // The 12 bytes skipped are the chunk name, its length and its type, so what is appended is the
  // FORM inside. The CAT's own length is not changed, and the copy therefore lies past its end.
  // Section 2 can then ask for sequence 1, which build would refuse if it counted only what is
  // inside the CAT.
  write_file(path("d/music/music3.xmi"), image + image.substr(cat + 12));  // its FORM once more
  std::string manifest = read_file(path("d/issue.toml"));
  manifest.replace(manifest.find("music = 3\nsequence = 0"), 22, "music = 3\nsequence = 1");
  write_file(path("d/issue.toml"), manifest);
  Outcome r = run({"build", at("d/issue.toml"), "-o", at("b.dat")});
  ASSERT_EQ(r.status, 0) << r.err;
  r = run({"check", at("b.dat")});
  EXPECT_EQ(r.status, 0) << r.out;
  r = run({"info", at("b.dat"), "--json"});
  ASSERT_EQ(r.status, 0) << r.err;
  // The index 3 is the number of the music file, as absent files keep their place in the list.
  EXPECT_EQ(nlohmann::json::parse(r.out)["music"][3]["sequences"].size(), 2u);
}

// The viewer's sequencer stops a sequence that never waits, and holds 32
// notes: build and check play each sequence through it to say where.
TEST_F(QuirvanIssue, MusicThatNeverWaitsIsAFaultAndTooManyNotesAWarning) {
  // FOR for ever around a program change and a note of no length, NEXT, the end.
  authoring::Issue issue = fixture();
  // No delay byte stands between the events and the note's length is 0, so the loop goes round
  // without time passing. Check gives up after 1024 events in one interval and calls it a fault.
  issue.music[3] = fixture::xdir_cat(
      {fixture::ended({0xB0, 116, 0, 0xC0, 0, 0x90, 60, 100, 0, 0xB0, 117, 127})});
  write_file(path("a.dat"), authoring::write_issue(issue));
  Outcome r = run({"check", at("a.dat")});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("a.dat: music file 3: sequence 0 never waits: at 0:00.00 it plays more "
                       "than 1024 events in one interval"),
            std::string::npos)
      << r.out;
  // Extract still succeeds on the file that check fails, while build refuses the image it wrote,
  // naming the file where check names the number.
  ASSERT_EQ(run({"extract", at("a.dat"), "-o", at("d")}).status, 0);
  r = run({"build", at("d/issue.toml"), "-o", at("b.dat")});
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.err.find("music3.xmi: sequence 0 never waits: at 0:00.00"), std::string::npos)
      << r.err;

  // As Standard MIDI: 33 notes struck at 2 s on channel 4 (96 ticks a quarter
  // at 120 a minute), and a loop of the driver's controllers with no time in it.
  Bytes chord;
  for (std::uint8_t key = 40; key < 73; ++key) {
    // 83h 00h is 3 * 128 = 384 ticks, four quarters of half a second each, which puts the chord at
    // the 2 s of the message. The delay of 0 for the other 32 keys makes all 33 start together,
    // one more than the viewer holds.
    const Bytes delta = key == 40 ? Bytes{0x83, 0x00} : Bytes{0};  // the first after 384 ticks
    chord.insert(chord.end(), delta.begin(), delta.end());
    chord.insert(chord.end(), {0x93, key, 90});
  }
  for (std::uint8_t key = 40; key < 73; ++key) {
    // The first note-off comes 60h = 96 ticks later and the others with it, so all 33 notes sound
    // for the whole quarter.
    chord.insert(chord.end(), {key == 40 ? std::uint8_t{0x60} : std::uint8_t{0}, 0x83, key, 0});
  }
  write_file(path("d/chord.mid"), fixture::smf(0, 96, {chord}));
  // clang-format off
  write_file(path("d/loop.mid"), fixture::smf(0, 96, {{
      0, 0xB0, 116, 0,  0, 0xC0, 5,  0, 0x90, 60, 100,  0, 0x80, 60, 0,  0, 0xB0, 117, 127,
      0x60, 0x90, 62, 100,  0x60, 0x80, 62, 0}}));
  // clang-format on
  std::string manifest = read_file(path("d/issue.toml"));
  const std::string stored = "xmi = \"music/music3.xmi\"";
  manifest.replace(manifest.find(stored), stored.size(), "midi = [\"chord.mid\"]");
  write_file(path("d/issue.toml"), manifest);
  r = run({"build", at("d/issue.toml"), "-o", at("b.dat")});
  // Too many notes is only a warning: the file is built, and check then says the same of the
  // stored sequence and passes it.
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("warning: " + at("d") +
                       "/chord.mid has 33 notes at once at 0:02.00 (MIDI channel 4): the viewer "
                       "holds 32 and ends the oldest early"),
            std::string::npos)
      << r.err;
  r = run({"check", at("b.dat")});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("warning: music file 3: sequence 0 has 33 notes at once at 0:02.00 (MIDI "
                       "channel 4)"),
            std::string::npos)
      << r.out;

  // The manifest text in memory already names chord.mid, so only the file name is changed. This
  // output gets a new name because b.dat exists from the build before, and the last line must find
  // no file.
  manifest.replace(manifest.find("chord.mid"), 9, "loop.mid");
  write_file(path("d/issue.toml"), manifest);
  r = run({"build", at("d/issue.toml"), "-o", at("c.dat")});
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.err.find(at("d") + "/loop.mid never waits: at 0:00.00"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(path("c.dat")));
}

TEST_F(QuirvanIssue, CheckListsFaultsAndFailsOnAny) {
  authoring::Layout where;
  Bytes issue = authoring::write_issue(fixture(), &where);
  write_file(path("clean.dat"), issue);
  Outcome r = run({"check", at("clean.dat")});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("no faults"), std::string::npos);

  // The changes are made in the bytes after writing. Check must list the faults together: a bad
  // section count must not keep it from looking at the records. The record of section 1, counted
  // from 0, starts 80 bytes after the first, and its music number is at offset 8.
  issue[where.index + 1150] = 200;      // section count
  issue[where.articles[0]] = 0xFF;      // ends the first article early: no fault
  issue[where.sections + 80 + 8] = 11;  // music file number
  write_file(path("bad.dat"), issue);
  r = run({"check", at("bad.dat")});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("section count 200 is outside 1 to 128"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("section 1: music file 11 is outside 0 to 9"), std::string::npos) << r.out;

  // Two bytes can't hold even the start of an issue; this must end in a message and status 1 like
  // other faults.
  write_file(path("short.dat"), Bytes{1, 2});
  r = run({"check", at("short.dat")});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("too short"), std::string::npos) << r.out;
}

TEST_F(QuirvanIssue, ExtractWritesWhatADamagedIssueStillHolds) {
  authoring::Layout where;
  Bytes issue = authoring::write_issue(fixture(), &where);
  issue[where.phrases[0]] = 0xF5;  // the first phrase is now a bare line feed
  // Bytes 10 to 79 of the second record are its whole caption field, so reading on for a closing 0
  // would run into the next record.
  for (std::size_t i = 10; i < 80; ++i)
    issue[where.sections + 80 + i] = 'x';  // no 0 in the caption
  write_file(path("bad.dat"), issue);
  const Outcome r = run({"extract", at("bad.dat"), "-o", at("d")});
  // Damage is a warning for extract, which returns 0 where check would fail. The section after the
  // damaged one and the title must still be written.
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("warning: "), std::string::npos);
  EXPECT_NE(r.err.find("phrase 0"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("section 1: caption without its 0 byte"), std::string::npos) << r.err;
  EXPECT_TRUE(fs::exists(path("d/articles/section03.txt")));
  EXPECT_TRUE(fs::exists(path("d/title.png")));
}

TEST_F(QuirvanIssue, InfoDescribesTheIssueAsJson) {
  write_file(path("a.dat"), authoring::write_issue(fixture()));
  const Outcome r = run({"info", at("a.dat"), "--json"});
  ASSERT_EQ(r.status, 0) << r.err;
  const auto j = nlohmann::json::parse(r.out);
  EXPECT_EQ(j["section_count"], 3);
  EXPECT_EQ(j["sections"][1]["caption"], "Señales");
  // The stored sequence 9 is shown by the same word the manifest uses.
  EXPECT_EQ(j["sections"][2]["sequence"], "none");
  EXPECT_EQ(j["music"][0]["sequences"].size(), 2u);
  // An absent music file is listed with length 0 and not left out, so the index in the list stays
  // the file's number.
  EXPECT_EQ(j["music"][1]["length"], 0);
  EXPECT_EQ(j["sounds"]["opening"]["position"], 4);
  EXPECT_EQ(j["sounds"]["section_exit"]["length"], 5000);
  EXPECT_EQ(run({"info", at("a.dat")}).status, 0);
}

// Texts from the file reach the terminal escaped, and JSON stays JSON.
TEST_F(QuirvanIssue, TextsFromTheFileNeverReachTheTerminalRaw) {
  authoring::Issue issue = fixture();
  issue.sections[0].caption = "Rojo\r\n\t";
  issue.phrases[0] = "tab\there\x1B";
  // A chunk whose 4 bytes are ESC [2J, which clears the screen of many terminals when printed raw.
  // It is no usable music, so check fails and quotes the start of the data.
  issue.music[3] = {'F', 'O', 'R', 'M', 0, 0, 0, 4, 0x1B, '[', '2', 'J'};
  write_file(path("a.dat"), authoring::write_issue(issue));
  auto raw_control = [](const std::string& text) {
    // The cast matters: where char is signed, the bytes of a UTF-8 letter are negative and would
    // count as controls. Line feed is allowed because the messages end their lines with it, while
    // a tab counts as raw.
    return std::any_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x20 && c != '\n'; });
  };
  const Outcome check = run({"check", at("a.dat")});
  EXPECT_EQ(check.status, 1);
  EXPECT_NE(check.out.find("it begins with 'FORM'"), std::string::npos) << check.out;
  const Outcome info = run({"info", at("a.dat")});
  EXPECT_EQ(info.status, 0) << info.err;
  EXPECT_NE(info.out.find("Rojo\\x0D\\x0A\\x09"), std::string::npos) << info.out;
  const Outcome extract = run({"extract", at("a.dat"), "-o", at("d")});
  for (const Outcome& r : {check, info, extract}) {
    EXPECT_FALSE(raw_control(r.out)) << r.out;
    EXPECT_FALSE(raw_control(r.err)) << r.err;
  }
  const Outcome json = run({"info", at("a.dat"), "--json"});
  ASSERT_EQ(json.status, 0) << json.err;
  const auto j = nlohmann::json::parse(json.out);
  // JSON has its own escapes for control characters, so after parsing the caption must be the
  // original and not the \x0D form used in plain text.
  EXPECT_EQ(j["sections"][0]["caption"], "Rojo\r\n\t");
}

TEST_F(QuirvanIssue, CommandLineMistakesAreUsageErrors) {
  struct Case {
    std::string args;
    int status;
    const char* words;
  };
  const Case cases[] = {
      {"", 2, "a command is missing"},
      {"bake x", 2, "unknown command 'bake'"},
      {"build issue.toml", 2, "the output is missing"},
      {"build -o out.dat", 2, "exactly one manifest"},
      {"info a.dat --xml", 2, "unknown option --xml"},
      {"extract a.dat -o", 2, "needs a file name"},
      {"check /nonexistent/issue.dat", 1, "cannot open"},
      {"build /nonexistent/issue.toml -o x.dat", 1, "/nonexistent/issue.toml"},
  };
  for (const Case& c : cases) {
    // Status 2 means that the command line itself is wrong; 1 means that it was understood but the
    // file couldn't be used. An empty argument text becomes no arguments at all.
    const Outcome r = run(words(c.args));
    EXPECT_EQ(r.status, c.status) << c.args;
    EXPECT_NE(r.err.find(c.words), std::string::npos) << c.args << ": " << r.err;
  }
  for (const char* command : {"build", "extract", "info", "check"}) {
    const Outcome r = run({command, "--help"});
    EXPECT_EQ(r.status, 0) << command;
    // Help that was asked for goes to standard output with status 0. Searching backwards from
    // position 0 can match only at the start, so this tests how the text begins.
    EXPECT_EQ(r.out.rfind(std::string("usage: quirvan-issue ") + command, 0), 0u) << r.out;
  }
  EXPECT_EQ(run({"--help"}).status, 0);
}

// The messages in the reader's language; the C locale speaks English whatever
// LANGUAGE asks, as every program of the system does.
TEST_F(QuirvanIssue, SpeaksTheReadersLanguage) {
  struct Case {
    std::vector<std::string> environment;
    std::string args;
    const char* words;
  };
  // French has no messages here: with fr:es the next language in the list is used, and with fr
  // alone the text stays English. The fifth case shows that the C locale overrides LANGUAGE.
  const Case cases[] = {
      {{"LC_ALL=C.UTF-8", "LANGUAGE=es"}, "bake", "quirvan-issue: orden desconocida 'bake'\n"},
      {{"LC_ALL=C.UTF-8", "LANGUAGE=es"}, "--help", "Órdenes:\n"},
      {{"LC_ALL=C.UTF-8", "LANGUAGE=fr:es"}, "bake", "orden desconocida 'bake'"},
      {{"LC_ALL=C.UTF-8", "LANGUAGE=es"},
       "build issue.toml -o out.dat",
       "quirvan-issue build: error: issue.toml:2: [issue]: clave desconocida 'titel'; ¿quiso "
       "decir 'title'?\n"},
      {{"LC_ALL=C", "LANGUAGE=es"}, "bake", "quirvan-issue: unknown command 'bake'\n"},
      {{"LC_ALL=C.UTF-8", "LANGUAGE=fr"}, "bake", "quirvan-issue: unknown command 'bake'\n"},
  };
  write_file(path("issue.toml"), "[issue]\ntitel = \"t.png\"\n");
  for (const Case& c : cases) {
    const Outcome r =
        support::run_program(QUIRVAN_ISSUE, words(c.args), dir_, "/dev/null", {}, c.environment);
    // Errors and help go to different streams, so both are joined before the search. The status is
    // left to the test above, as the language must not change it.
    EXPECT_NE((r.out + r.err).find(c.words), std::string::npos)
        << c.environment.back() << " " << c.args << ": " << r.err;
  }
}

// The viewer reads what the tool built: captions, article, phrase.
TEST_F(QuirvanIssue, BuiltIssueReadsInTheViewer) {
  write_file(path("a.dat"), authoring::write_issue(fixture()));
  ASSERT_EQ(run({"extract", at("a.dat"), "-o", at("d")}).status, 0);
  write_file(path("d/articles/section01.txt"), "uno\n{color ROJO}dos\ttab\n");
  write_file(path("d/phrases.txt"), "¡Hola, ñandú!\n");
  ASSERT_EQ(run({"build", at("d/issue.toml"), "-o", at("b.dat")}).status, 0);
  // The keys open the first section, and the first state is written with its article in the
  // window. The second is written 900 ticks later, for the phrase of the ticker.
  write_file(path("script"), "key s\nticks 5\nkey space\nticks 5\nkey enter\nticks 5\nstate " +
                                 path("open.json").string() + "\nticks 900\nstate " +
                                 path("phrase.json").string() + "\n");
  const Outcome viewer = support::run_program(
      QUIRVAN_VIEWER, {"--headless", "--script=" + at("script"), "--file=" + at("b.dat")});
  ASSERT_EQ(viewer.status, 0) << viewer.err;
  const auto open = support::read_state(path("open.json"))["vars"];
  const auto& sections = open["indice"]["Secciones"];
  ASSERT_EQ(sections.size(), 3u);
  EXPECT_EQ(sections[1]["Titulo"], "Señales");
  EXPECT_EQ(open["BVentana"], 1);
  // The text in memory is 4 longer than the article's stored length, which the viewer keeps as
  // largo.
  EXPECT_EQ(open["Texto"], sections[0]["largo"].get<int>() + 4);
  // "uno", "dos" and a tab (the escape takes no room), and the empty last line.
  EXPECT_EQ(open["VentanaInfo"][41], 3);
  // Widths of the first two lines: "uno" is 3, and "dos", a tab of 8 and "tab" make 3 + 8 + 3 =
  // 14. Were the colour escape counted, the second would be wider.
  EXPECT_EQ(open["VentanaInfo"][0], 3);
  EXPECT_EQ(open["VentanaInfo"][1], 14);
  const auto phrase = support::read_state(path("phrase.json"))["vars"];
  EXPECT_EQ(phrase["FraseArray"], "¡Hola, ñandú!");
}

}  // namespace
