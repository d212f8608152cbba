// The sample issue as the build wrote it: what a reader meets must fit the
// viewer's window, ticker, palette and loops, so that an edit of a text or a
// generator that breaks it is caught here rather than on screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "authoring/issue_file.h"
#include "authoring/xmi.h"

namespace {

std::vector<std::uint8_t> sample_bytes() {
  std::ifstream in(SAMPLE_ISSUE, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

const authoring::ReadResult& sample_read() {
  static const authoring::ReadResult result = authoring::read_issue(sample_bytes());
  return result;
}

const authoring::Issue& sample() {
  return sample_read().issue;
}

TEST(SampleIssue, ReadsBackWithoutFaults) {
  ASSERT_FALSE(sample_bytes().empty()) << SAMPLE_ISSUE;
  for (const auto& fault : sample_read().faults) ADD_FAILURE() << fault;
}

TEST(SampleIssue, HasSevenToTenSectionsWithShortCaptions) {
  const auto& sections = sample().sections;
  EXPECT_GE(sections.size(), 7u);
  EXPECT_LE(sections.size(), 10u);
  for (const auto& s : sections) {
    EXPECT_FALSE(s.caption.empty());
    // The article title is drawn centred in the large stroked font.
    EXPECT_LE(s.caption.size(), 30u) << s.caption;
  }
}

struct Line {
  int width = 0;
  bool escape_ate_line_end = false;
};

// Measures each line as the article window draws it: a tab is 8 columns, a
// colour escape none, and the byte after an escape is always drawn.
std::vector<Line> window_lines(const std::string& text) {
  std::vector<Line> lines(1);
  for (std::size_t i = 0; i < text.size(); ++i) {
    auto c = static_cast<unsigned char>(text[i]);
    if (c == 0xFE && i + 1 < text.size() && (text[i + 1] == 'C' || text[i + 1] == 'c')) {
      i += 5;
      if (i >= text.size()) break;
      c = static_cast<unsigned char>(text[i]);
      if (c == '\n') lines.back().escape_ate_line_end = true;
      ++lines.back().width;
      continue;
    }
    if (c == '\n')
      lines.emplace_back();
    else
      lines.back().width += c == '\t' ? 8 : 1;
  }
  return lines;
}

TEST(SampleIssue, ArticlesFitTheWindow) {
  for (const auto& s : sample().sections) {
    SCOPED_TRACE(s.caption);
    EXPECT_EQ(s.article.find('\0'), std::string::npos);
    const auto lines = window_lines(s.article);
    EXPECT_GE(lines.size(), 60u);
    EXPECT_LE(lines.size(), 251u);  // the final line feed leaves one empty line
    for (std::size_t n = 0; n < lines.size(); ++n) {
      EXPECT_LE(lines[n].width, 74) << "line " << n + 1;
      EXPECT_FALSE(lines[n].escape_ate_line_end) << "line " << n + 1;
    }
  }
}

TEST(SampleIssue, PhrasesSuitTheTicker) {
  const auto& phrases = sample().phrases;
  EXPECT_GE(phrases.size(), 25u);
  EXPECT_LE(phrases.size(), 40u);
  for (const auto& p : phrases) {
    EXPECT_FALSE(p.empty());
    EXPECT_LE(p.size(), 90u) << p;
  }
}

TEST(SampleIssue, TitleUsesFixedColoursAndLeavesThePlasmaShowing) {
  const auto& title = sample().title;
  ASSERT_EQ(title.size(), 640u * 480u);
  const auto clear = std::count(title.begin(), title.end(), 0);
  EXPECT_GT(clear, static_cast<long>(title.size()) / 2);
  EXPECT_LT(clear, static_cast<long>(title.size()));
  // The ring (1..192) rotates: a logo drawn with it would flicker.
  EXPECT_TRUE(
      std::all_of(title.begin(), title.end(), [](std::uint8_t v) { return v == 0 || v >= 193; }));
}

TEST(SampleIssue, SoundsLastWhatTheyAreFor) {
  const auto& sounds = sample().sounds;
  struct Case {
    const char* name;
    const authoring::Bytes& samples;
    double seconds;
  };
  const Case cases[] = {{"opening", sounds.opening, 2.0},
                        {"farewell", sounds.farewell, 2.5},
                        {"section enter", sounds.section_enter, 0.4},
                        {"section exit", sounds.section_exit, 0.4},
                        {"flash", sounds.flash, 0.8}};
  for (const Case& c : cases) {
    const double seconds = static_cast<double>(c.samples.size()) / 11025.0;
    EXPECT_NEAR(seconds, c.seconds, c.seconds * 0.15) << c.name;
    // Not silence: the samples swing around the unsigned midpoint.
    const auto [lo, hi] = std::minmax_element(c.samples.begin(), c.samples.end());
    EXPECT_GT(*hi - *lo, 100) << c.name;
  }
}

double sequence_seconds(const authoring::XmiSequence& seq) {
  const auto decoded = authoring::decode_xmi_events(seq.events);
  EXPECT_TRUE(decoded.error.empty()) << decoded.error;
  EXPECT_TRUE(decoded.ended);
  std::uint32_t end = 0;
  for (const auto& e : decoded.events) end = std::max(end, e.time);
  return end / static_cast<double>(authoring::kXmiIntervalsPerSecond);
}

TEST(SampleIssue, EverySectionPlaysALoopThatExists) {
  const auto& issue = sample();
  std::vector<authoring::XmiImage> images;
  for (const auto& m : issue.music) images.push_back(authoring::parse_xmi(m));
  ASSERT_FALSE(issue.music[0].empty());
  ASSERT_TRUE(images[0].error.empty()) << images[0].error;
  ASSERT_GE(images[0].sequences.size(), 1u);  // the menu's
  for (const auto& s : issue.sections) {
    SCOPED_TRACE(s.caption);
    ASSERT_GE(s.music_file, 0);
    ASSERT_LE(s.music_file, 9);
    if (s.sequence == 9) continue;
    const auto& image = images[static_cast<std::size_t>(s.music_file)];
    ASSERT_TRUE(image.error.empty()) << image.error;
    ASSERT_LT(static_cast<std::size_t>(s.sequence), image.sequences.size());
  }
  for (const auto& image : images)
    for (const auto& seq : image.sequences) {
      const double seconds = sequence_seconds(seq);
      EXPECT_GE(seconds, 20.0);
      EXPECT_LE(seconds, 60.0);
    }
}

}  // namespace
