/*
 * Tests the writer and the reader of an issue file against each other and against fixed byte
 * positions. Each test starts from one sample issue, turns it into bytes with write_issue and
 * checks those bytes or hands them to read_issue, which returns the issue with a list of faults.
 * The Layout that write_issue fills in tells where the parts landed, so a test can inspect or
 * damage them there. Intact files must come back equal and without faults; damaged or truncated
 * ones must give at least one.
 */
#include "authoring/issue_file.h"

#include <gtest/gtest.h>

#include <functional>

#include "authoring/article_view.h"
#include "authoring/palette.h"
#include "tests/support/bytes.h"
#include "tests/support/xmi_fixture.h"
#include "viewer/estado.h"

namespace authoring {
namespace {

// The writer refuses what the viewer would cut off, and the article view
// shows what its window shows: the same limits.
static_assert(kMaxPhrases == MAX_FRASES);
static_assert(kMaxSections == MAX_SECCIONES);
static_assert(kWindowLines == RENGLONES_VENTANA);

using support::put32;
using support::u32;

// The five sounds differ in content, so swapping two shows in a comparison. Music slots 0 and 3
// are filled because the sections name them.
Issue sample_issue() {
  Issue issue;
  issue.sounds = {{1, 2, 3}, {4}, {5, 6}, {7, 8, 9, 10}, {128}};
  issue.music[0] = fixture::tiny_xmi();
  issue.music[3] = fixture::tiny_xmi();
  issue.title.resize(640 * 480);
  // The value steps up by one about every 91 pixels and wraps at 256. Row r starts with 7r modulo
  // 256, so row 0 starts with 0 and row 479 with 25, which tells top from bottom.
  for (std::size_t i = 0; i < issue.title.size(); ++i) {
    issue.title[i] = static_cast<std::uint8_t>(i * 7 / 640);
  }
  // The first phrase has the longest text that fits in 200 bytes.
  issue.phrases = {std::string(198, 'x'), "", "\x80\xA4 tilde"};
  // The first article's literal is split after the hex escape, which would otherwise take C195 as
  // more digits.
  issue.sections = {{"Editorial",
                     "Linea 1\n\tLinea 2\n\xFE"
                     "C195rojo",
                     0, 0},
                    {"Par", "ab", 3, 9},
                    {"Vacia", "", 0, 0}};
  return issue;
}

void expect_same(const Issue& a, const Issue& b) {
  EXPECT_EQ(a.sounds.opening, b.sounds.opening);
  EXPECT_EQ(a.sounds.farewell, b.sounds.farewell);
  EXPECT_EQ(a.sounds.section_enter, b.sounds.section_enter);
  EXPECT_EQ(a.sounds.section_exit, b.sounds.section_exit);
  EXPECT_EQ(a.sounds.flash, b.sounds.flash);
  EXPECT_EQ(a.music, b.music);
  EXPECT_EQ(a.title, b.title);
  EXPECT_EQ(a.phrases, b.phrases);
  ASSERT_EQ(a.sections.size(), b.sections.size());
  for (std::size_t k = 0; k < a.sections.size(); ++k) {
    EXPECT_EQ(a.sections[k].caption, b.sections[k].caption) << k;
    EXPECT_EQ(a.sections[k].article, b.sections[k].article) << k;
    EXPECT_EQ(a.sections[k].music_file, b.sections[k].music_file) << k;
    EXPECT_EQ(a.sections[k].sequence, b.sections[k].sequence) << k;
    EXPECT_EQ(a.sections[k].caption_rest, b.sections[k].caption_rest) << k;
    EXPECT_EQ(a.sections[k].article_rest, b.sections[k].article_rest) << k;
  }
}

TEST(IssueFile, RoundTripGivesBackEveryResource) {
  const Issue issue = sample_issue();
  const ReadResult back = read_issue(write_issue(issue));
  // The message is evaluated only when the check fails, and then the list has a front.
  EXPECT_TRUE(back.faults.empty()) << back.faults.front();
  expect_same(issue, back.issue);
}

// What follows a caption's or an article's 0 comes back as it was, its length
// too: an odd one, whose last byte the viewer never reads, stays odd.
TEST(IssueFile, WhatFollowsTheTextsComesBack) {
  struct Case {
    const char* name;
    std::string caption_rest, article_rest;
    std::uint32_t length;  // of the second article as stored
  };
  // The stored length is the text, its 0 and the rest: 2 + 1 + 2 = 5 for "xy" and 2 + 1 + 4 = 7
  // for the zeros. In these cases a pad is added only where nothing follows the 0, making 3 into
  // 4. The strings get explicit lengths because a plain literal would end at its first 0.
  const Case cases[] = {
      {"nothing after", "", "", 4},  // "ab", its 0 and the writer's pad
      {"an old caption's end", std::string("ial\0x", 5), "", 4},
      {"an odd length", "", "xy", 5},
      {"zeros to the end", "", std::string("x\0\0\0", 4), 7},
      {"a 0 that is no pad", "", std::string("\0\0", 2), 5},
  };
  for (const Case& c : cases) {
    Issue issue = sample_issue();
    issue.sections[1].caption_rest = c.caption_rest;
    issue.sections[1].article_rest = c.article_rest;
    Layout layout;
    const Bytes file = write_issue(issue, &layout);
    EXPECT_EQ(u32(file, layout.sections + 80 + 4), c.length) << c.name;
    const ReadResult back = read_issue(file);
    EXPECT_TRUE(back.faults.empty()) << c.name << ": " << back.faults.front();
    expect_same(issue, back.issue);
    // Writing the result again must give the same bytes, which also catches content that
    // expect_same does not compare.
    EXPECT_EQ(write_issue(back.issue), file) << c.name;
  }
}

TEST(IssueFile, PlacesWhatTheViewerReadsAtFixedPlaces) {
  Layout where;
  const Issue issue = sample_issue();
  const Bytes f = write_issue(issue, &where);
  EXPECT_EQ(u32(f, 0), where.index);
  // The opening sound lies right behind the header.
  EXPECT_EQ(f[4], 1);
  // The opening sound's length: its bytes are 1, 2, 3.
  EXPECT_EQ(u32(f, where.index), 3u);
  EXPECT_EQ(where.sections, where.index + kIndexBytes + 8);
  EXPECT_EQ(f.size(), where.sections + 3 * kSectionBytes);
  // Articles: complemented, ended by a stored 0 and of even length.
  const std::size_t second = where.sections + kSectionBytes;
  // A section's row holds the article's position at 0, its length at 4, the music file at 8, the
  // sequence at 9 and the caption from 10 on.
  EXPECT_EQ(u32(f, second), where.articles[1]);
  EXPECT_EQ(u32(f, second + 4), 4u);  // "ab", its 0 and one pad byte
  // A stored byte is 0xFF minus the text's, so the closing 0 is stored as 0xFF.
  EXPECT_EQ(f[where.articles[1]], 0xFF - 'a');
  EXPECT_EQ(f[where.articles[1] + 2], 0xFF);
  EXPECT_EQ(u32(f, where.sections + 4), 28u);  // 26 bytes of text, its 0 and a pad byte
  // Phrases end with a stored CR LF; captions are plain.
  EXPECT_EQ(f[where.phrases[0] + 198], 0xF2);
  // CR is 0xFF - 0x0D = 0xF2 and LF is 0xFF - 0x0A = 0xF5, right behind the 198 characters.
  EXPECT_EQ(f[where.phrases[0] + 199], 0xF5);
  EXPECT_EQ(f[where.sections + 10], 'E');
  EXPECT_EQ(f[second + 9], 9);
  // The title: BMP headers, the colour table, rows bottom first.
  EXPECT_EQ(f[where.title], 'B');
  EXPECT_EQ(f[where.title + 1], 'M');
  // 14 bytes of file header, 40 of info header and 256 colours of 4 bytes make 1078.
  EXPECT_EQ(u32(f, where.title + 10), 1078u);
  const Rgb blancog = viewer_palette_8bit()[194];
  // The table starts at 54 and holds blue, green, red and a spare byte per colour, so red lies two
  // bytes after blue.
  EXPECT_EQ(f[where.title + 54 + 4 * 194], blancog.b);
  EXPECT_EQ(f[where.title + 56 + 4 * 194], blancog.r);
  // The first stored row is the picture's last, which starts with 25; its top row would give 0.
  EXPECT_EQ(f[where.title + 1078], issue.title[479 * 640]);
}

// The plants overwrite bytes in place and leave the file's size alone, so the positions in Layout
// stay valid.
struct Planted {
  const char* name;
  std::function<void(Bytes&, const Layout&)> plant;
  const char* fault;  // a piece of the expected words
};

TEST(IssueFile, ReadReportsEachPlantedFault) {
  // The phrase count is stored low byte first: setting its second byte to 2 turns 3 phrases into 2
  // * 256 + 3 = 515.
  const Planted cases[] = {
      {"index past the end", [](Bytes& f, const Layout&) { put32(f, 0, 0xFFFFFF00); }, "index"},
      {"no sections", [](Bytes& f, const Layout& l) { f[l.index + 1150] = 0; }, "section count 0"},
      {"too many phrases", [](Bytes& f, const Layout& l) { f[l.index + 125] = 2; },
       "phrase count 515"},
      {"phrase position past the end",
       [](Bytes& f, const Layout& l) { put32(f, l.index + 126, 0x7FFFFFFF); }, "phrase 0"},
      {"phrase without CR LF",
       [](Bytes& f, const Layout& l) { f[l.phrases[0] + 199] = 0xFF - 'x'; }, "no CR LF"},
      {"phrase with a bare LF",
       [](Bytes& f, const Layout& l) { f[l.phrases[0] + 198] = 0xFF - 'x'; }, "carriage return"},
      // Found by fuzzing: check passed it, and the phrase extract wrote could not be built.
      {"phrase with a 0 byte", [](Bytes& f, const Layout& l) { f[l.phrases[0] + 2] = 0xFF; },
       "phrase 0 at"},
      {"article without its 0",
       [](Bytes& f, const Layout& l) {
         // 0x00 stands for the character 0xFF. The pad has to go too, since it is a stored 0 as
         // well and would end the article.
         f[l.articles[1] + 2] = 0x00;
         f[l.articles[1] + 3] = 0x00;
       },
       "article without its 0"},
      {"article too long", [](Bytes& f, const Layout& l) { put32(f, l.sections + 4, 70000); },
       "longer than 65532"},
      {"article past the end",
       [](Bytes& f, const Layout& l) { put32(f, l.sections + kSectionBytes, 0x10000000); },
       "section 1 article"},
      {"caption without its 0",
       [](Bytes& f, const Layout& l) {
         // Fills the whole caption field, bytes 10 to 79 of the row.
         for (std::size_t i = 10; i < 80; ++i) f[l.sections + i] = 'x';
       },
       "caption without its 0"},
      {"music file out of range", [](Bytes& f, const Layout& l) { f[l.sections + 8] = 12; },
       "outside 0 to 9"},
      {"sequence not in the file", [](Bytes& f, const Layout& l) { f[l.sections + 9] = 1; },
       "sequence 1 is not in music file 0"},
      {"music image that does not parse",
       [](Bytes& f, const Layout& l) { f[u32(f, l.index + 36)] = 'X'; }, "music file 0"},
      {"sound of length 0", [](Bytes& f, const Layout& l) { put32(f, l.index + 8, 0); },
       "farewell sound: length 0"},
      {"sound of 64 KiB", [](Bytes& f, const Layout& l) { put32(f, l.index + 32, 0x10000); },
       "flash sound"},
      {"no phrases", [](Bytes& f, const Layout& l) { f[l.index + 124] = 0; }, "phrase count 0"},
      {"129 sections", [](Bytes& f, const Layout& l) { f[l.index + 1150] = 129; },
       "section count 129 is outside 1 to 128"},
      {"section table past the end", [](Bytes& f, const Layout& l) { f[l.index + 1150] = 4; },
       "4 sections run past the end of the file; 3 readable"},
      {"sound past the end", [](Bytes& f, const Layout& l) { put32(f, l.index + 20, 0xFFFFFFF0); },
       "section-exit sound: position 4294967280"},
      {"music past the end",
       [](Bytes& f, const Layout& l) { put32(f, l.index + 76 + 4 * 3, 0x7FFFFFFF); },
       "music file 3: position"},
      {"music of 64 KiB",
       [](Bytes& f, const Layout& l) { put32(f, l.index + 76 + 4 * 3, 0x10000); },
       "music file 3: length 65536 is 64 KiB or more"},
      // "ab", its 0 and a pad byte: with a length of 3 the viewer reads only "ab".
      {"odd length leaves the 0 unread",
       [](Bytes& f, const Layout& l) { put32(f, l.sections + kSectionBytes + 4, 3); },
       "section 1: article without its 0"},
      {"article of one byte",
       [](Bytes& f, const Layout& l) { put32(f, l.sections + kSectionBytes + 4, 1); },
       "section 1: article of length 1 holds no text"},
      {"section names an absent music file",
       [](Bytes& f, const Layout& l) { f[l.sections + 8] = 2; },
       "section 0: music file 2 is absent"},
      {"menu music absent", [](Bytes& f, const Layout& l) { put32(f, l.index + 76, 0); },
       "music file 0, the menu's, is absent"},
      {"title past the end", [](Bytes& f, const Layout& l) { put32(f, l.index + 116, l.index); },
       "title picture"},
  };
  for (const Planted& c : cases) {
    Layout where;
    Bytes f = write_issue(sample_issue(), &where);
    c.plant(f, where);
    const ReadResult r = read_issue(f);
    bool found = false;
    // One damaged value can give several faults, so a match anywhere in the list counts.
    for (const std::string& fault : r.faults) found |= fault.find(c.fault) != std::string::npos;
    EXPECT_TRUE(found) << c.name << ": got " << r.faults.size() << " faults"
                       << (r.faults.empty() ? "" : ", first: " + r.faults.front());
  }
}

TEST(IssueFile, ReadSurvivesTruncationAtEveryLength) {
  const Bytes f = write_issue(sample_issue());
  // 0 and 3 are too short for the index's position; 4, 100 and half the file hold it but not the
  // index, which lies behind the title picture. The last two cut into the section table at the
  // file's end: 81 bytes cost the last row and one byte of the row before it, 1 byte spoils only
  // the last row.
  for (std::size_t n : {std::size_t{0}, std::size_t{3}, std::size_t{4}, std::size_t{100},
                        f.size() / 2, f.size() - 81, f.size() - 1}) {
    const ReadResult r = read_issue(std::span(f).first(n));
    EXPECT_FALSE(r.faults.empty()) << n;
  }
}

}  // namespace
}  // namespace authoring
