// quirvan-issue export as a user meets it: an issue file in, a folder of web
// pages out. The articles are held to what the viewer's own text window draws.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "authoring/contrast.h"
#include "authoring/cp437.h"
#include "authoring/issue_file.h"
#include "authoring/midi.h"
#include "authoring/palette.h"
#include "authoring/sound.h"
#include "authoring/xmi.h"
#include "display/texto.h"
#include "platform/graphics.h"
#include "tests/support/fake_machine.h"
#include "tests/support/outputs.h"
#include "tests/support/process.h"
#include "viewer/estado.h"

// The erase is not drawn here; only the text is looked at.
void bar(int, int, int, int) {}

namespace {

namespace fs = std::filesystem;
using authoring::Bytes;
using support::Outcome;
using support::read_file;
using support::write_file;

// Palette index that article text has until an escape changes it. page_lines() starts from it and
// returns to it at each closing span.
constexpr int kTextColour = 193;  // NEGROG

// ---- The viewer's drawing, through its own renderer on the recording machine.

struct Line {
  std::string text;  // UTF-8 as the font draws it
  // One palette index for the whole line, because an escape colours the line it stands in from its
  // start. Equality compares it together with the text.
  int colour = 0;
  friend bool operator==(const Line&, const Line&) = default;
};

// Converts byte by byte, so that control codes come out as the pictures the font has for them. The
// view points at the loop's own copy of the byte, which lives until the call returns.
std::string glyphs(std::string_view cp437) {
  std::string out;
  for (char b : cp437) out += authoring::cp437_glyphs_to_utf8(std::string_view(&b, 1));
  return out;
}

// Every line the viewer draws paging with PgDn from the top, in the colour it
// is drawn in.
std::vector<Line> viewer_lines(const std::string& article) {
  std::vector<char> text(article.begin(), article.end());
  text.resize(text.size() + 5, 0);  // the 0 byte and the 4 spare bytes of the buffer
  std::vector<Line> lines;
  for (short first = 0;; first = static_cast<short>(first + 41)) {
    // Empties the record before each window; otherwise the lines of earlier windows would be
    // collected again.
    fake::reset();
    PoneTexto(text.data(), first);
    int colour = -1;
    for (const std::string& call : fake::machine().calls) {
      // Only the low byte is kept, to match the classes c0 to c255 of the pages: 999 becomes 231
      // and -5 becomes 251. The colour stays in force for the lines drawn after it.
      if (call.rfind("setcolor ", 0) == 0) colour = std::stoi(call.substr(9)) & 0xFF;
      // Article lines are the strings drawn at x = 24; other calls are passed over.
      if (call.rfind("outtextxy 24 ", 0) != 0) continue;
      // A record reads "outtextxy 24 Y TEXT (cli)". The prefix is 13 characters long, so the
      // search from there finds the space after Y, and spaces at the start of the text itself are
      // kept.
      const std::size_t start = call.find(' ', 13) + 1;
      const std::size_t end = call.size() - std::strlen(" (cli)");
      lines.push_back({glyphs(call.substr(start, end - start)), colour});
    }
    // Paging stops at the first window that leaves VentanaInfo[41] below 41, the step between
    // windows. A value of 41 asks for one more pass.
    if (VentanaInfo[41] < 41) break;
  }
  return lines;
}

// ---- Reading the pages.

std::string decode_entities(const std::string& html) {
  // The only references the pages may use. Another name between & and a later semicolon fails the
  // test, so a new kind of escaping has to be added here on purpose.
  static const std::map<std::string, std::string> named = {
      {"amp", "&"}, {"lt", "<"}, {"gt", ">"}, {"quot", "\""}, {"#39", "'"}};
  std::string out;
  for (std::size_t i = 0; i < html.size(); ++i) {
    const std::size_t semi = html.find(';', i);
    if (html[i] == '&' && semi != std::string::npos) {
      const auto it = named.find(html.substr(i + 1, semi - i - 1));
      if (it != named.end()) {
        out += it->second;
        // The loop's own ++i then steps past the semicolon. Decoded text is not looked at twice:
        // "&amp;lt;" gives "&lt;" and not "<".
        i = semi;
        continue;
      }
      // Records the failure and goes on, copying the & as it stands, so the rest of the page is
      // still compared.
      ADD_FAILURE() << "unknown character reference at " << html.substr(i, 12);
    }
    out += html[i];
  }
  return out;
}

// The article of a section page: its lines and the colour class each is in.
std::vector<Line> page_lines(const std::string& page) {
  // The line feed belongs to the opening tag: HTML drops one that comes straight after <pre>, so
  // it must not count as an empty first line of the article.
  const std::string open = "<pre class=\"article\">\n";
  const std::size_t start = page.find(open);
  const std::size_t end = page.find("</pre>", start);
  EXPECT_NE(start, std::string::npos);
  if (start == std::string::npos || end == std::string::npos) return {};
  const std::string pre = page.substr(start + open.size(), end - start - open.size());
  // Starts with one empty line, so that text() has a last line to append to from the first
  // character on.
  std::vector<Line> lines(1, Line{"", kTextColour});
  int colour = kTextColour;
  const std::regex tag(R"re(<span class="c(\d+)">|</span>)re");
  std::size_t at = 0;
  // Adds the text between two tags. A line ends up with the colour of its last character: in
  // a<span class="c197">b, line feed, </span>c, the first line is "ab" in 197 and the second is
  // "c" in 193, although it was begun in 197.
  auto text = [&](const std::string& html) {
    for (char c : decode_entities(html)) {
      if (c == '\n') {
        lines.push_back({"", colour});
      } else {
        lines.back().text += c;
        lines.back().colour = colour;
      }
    }
  };
  for (std::sregex_iterator it(pre.begin(), pre.end(), tag), done; it != done; ++it) {
    text(pre.substr(at, static_cast<std::size_t>(it->position()) - at));
    // Group 1 is matched only by an opening tag. A closing one returns to the text colour and not
    // to an outer span's, so the spans are taken not to be nested.
    colour = (*it)[1].matched ? std::stoi((*it)[1]) : kTextColour;
    at = static_cast<std::size_t>(it->position() + it->length());
  }
  // What follows the last tag, which is the whole article when it holds no tag.
  text(pre.substr(at));
  return lines;
}

// Splits at white space and forgets the line breaks and colours. Comparing these lists first tells
// lost or changed words apart from words that only moved to another line or colour.
std::vector<std::string> words(const std::vector<Line>& lines) {
  std::vector<std::string> list;
  for (const Line& l : lines) {
    std::istringstream in(l.text);
    for (std::string w; in >> w;) list.push_back(w);
  }
  return list;
}

// Drops empty lines and lines made of plain spaces alone. A no-break space counts as text, since
// only ' ' is looked for.
std::vector<Line> with_text(const std::vector<Line>& lines) {
  std::vector<Line> kept;
  for (const Line& l : lines) {
    if (l.text.find_first_not_of(' ') != std::string::npos) kept.push_back(l);
  }
  return kept;
}

// Every href and src of a page.
std::vector<std::string> links(const std::string& page) {
  const std::regex attribute(R"re((?:href|src)="([^"]*)")re");
  std::vector<std::string> found;
  for (std::sregex_iterator it(page.begin(), page.end(), attribute), done; it != done; ++it) {
    found.push_back(decode_entities((*it)[1]));
  }
  return found;
}

// Takes the top level of the folder only. A directory iterator gives no fixed order, so the list
// is sorted to make each run visit the pages alike.
std::vector<fs::path> pages(const fs::path& dir) {
  std::vector<fs::path> list;
  for (const auto& e : fs::directory_iterator(dir)) {
    if (e.path().extension() == ".html") list.push_back(e.path());
  }
  std::sort(list.begin(), list.end());
  return list;
}

// ---- Fixtures.

Bytes one_note_song() {
  // A format 0 MIDI file with 96 ticks to the quarter: program 3, then note 60 held for 0x60 = 96
  // ticks, which is one quarter.
  return {'M',  'T', 'h', 'd',  0,    0,  0, 6, 0,    0,    0,    1, 0,
          96,   'M', 'T', 'r',  'k',  0,  0, 0, 16,   0,    0xC0, 3, 0,
          0x90, 60,  100, 0x60, 0x80, 60, 0, 0, 0xFF, 0x2F, 0};
}

// Articles that take every turn of the renderer.
const std::vector<std::pair<const char*, std::string>>& tricky_articles() {
  // Each name becomes a section's caption in fixture(), and the index test looks for it unescaped,
  // so it must hold no character that HTML escapes. The order counts too: the glyph article has to
  // stay tenth for section10.html, the first caption is the default picture text, and the first
  // three sections get their music changed. Add new articles at the end, and keep at least ten.
  static const std::vector<std::pair<const char*, std::string>> list = {
      {"plain lines", "Hola, mundo.\nSegunda l\xA1nea.\n"},
      {"a colour colours its whole line and those after",
       "antes \xFE"
       "C197despu\x82s\nsigue azul\n\xFE"
       "C193negro otra vez"},
      {"a faint colour keeps its class",
       "\xFE"
       "C195rojo sobre gris\n"},
      {"an escape eats the line feed after it",
       "uno\xFE"
       "C197\ndos\ntres"},
      {"tabs are 8 spaces, cut at the end of the line", "ab\tc\n" + std::string(76, 'x') + "\tfin"},
      {"the 81st character empties the line",
       std::string(80, 'a') + "\n" + std::string(81, 'b') + "\n" + std::string(81, 'c') + "cola\n"},
      {"FEh without C is a character", "\xFEP y \xFE\xFE fin"},
      {"odd colour numbers",
       "\xFE"
       "C-05x menos\n\xFE"
       "c 7x espacio\n\xFE"
       "C999x grande\n\xFE"
       "C1a2x corto"},
      {"the text ends inside an escape",
       "casi\xFE"
       "C19"},
      {"glyphs of the controls and boxes", "\x01\x02\r\x7F \xB3\xC4\xC9\xBB\xDB\xB0 \xFF."},
      {"the colour starts over in each window",
       [] {
         std::string t;
         for (int n = 0; n < 100; ++n) {
           if (n == 30)
             t += "\xFE"
                  "C197";
           t += "renglon " + std::to_string(n) + "\n";
         }
         return t;
       }()},
      {"a window boundary after an eaten line feed repeats a line",
       [] {
         std::string t =
             "a\xFE"
             "C197\nb\n";
         // Enough lines to carry the article past the first window of 41.
         for (int n = 0; n < 60; ++n) t += "linea " + std::to_string(n) + "\n";
         return t;
       }()},
      {"ends on the last line of the window",
       [] {
         // 40 lines with a line feed and "ultima" without one make 41, exactly one window.
         std::string t;
         for (int n = 0; n < 40; ++n) t += "l" + std::to_string(n) + "\n";
         return t + "ultima";
       }()},
      {"empty", ""},
  };
  return list;
}

// The issue most tests export. It holds one section for each tricky article, two music files and,
// in three sections, music settings that lead to different notes on the page. Tests that need
// something else change their own copy.
authoring::Issue fixture() {
  authoring::Issue issue;
  // Lengths from two samples to 5000, because the encoded sounds must give back the exact number
  // of samples even when there are hardly any.
  issue.sounds = {{0, 128, 255, 128}, {1, 2, 3}, {2, 3}, Bytes(5000, 130), {200, 50, 200}};
  auto sequences = authoring::xmi_events_from_smf(one_note_song(), "song.mid");
  // A second copy of the song gives music file 1 the sequences 0 and 1, while file 0 keeps
  // sequence 0 alone.
  sequences.push_back(sequences.front());
  issue.music[0] = authoring::xmi_from_sequences({sequences.front()});
  issue.music[1] = authoring::xmi_from_sequences(sequences);
  issue.title.assign(640 * 480, 0);
  // Marks every seventh pixel. As 640 is not a multiple of 7, the marks shift from row to row: the
  // second row has its first at column 4.
  for (std::size_t i = 0; i < issue.title.size(); i += 7) issue.title[i] = 250;
  // The tab and the carriage return are there on purpose: in a phrase they are drawn as glyphs,
  // while in an article a tab becomes spaces.
  issue.phrases = {"Bienvenidos a QUIRVAN", "tab\there\r"};
  for (const auto& [name, text] : tricky_articles()) {
    // File 1, sequence 1 exists, so a section left as it is here gets a link to its music. The
    // lines below change three of them.
    issue.sections.push_back({name, text, 1, 1});
  }
  // The page then says that the section has no music, which differs from naming a sequence that
  // the issue does not bring, as for the next two.
  issue.sections[0].sequence = 9;
  issue.sections[1].music_file = 3;  // absent
  issue.sections[2].sequence = 5;    // file 1 has two
  return issue;
}

// Gives each test a folder of its own, named after the test, so that tests of this suite can run
// at once without sharing files. Inputs and outputs both go below it.
class Export : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = support::fresh_dir(std::string("export_test_") + info->name());
  }
  void TearDown() override {
    // After a failure the folder stays, so that the pages can be looked at.
    if (!HasFailure()) fs::remove_all(dir_);
  }
  // Runs the built program as a process of its own, so the exit status and the two output streams
  // are tested as well as the files.
  Outcome run(const std::vector<std::string>& args) {
    return support::run_program(QUIRVAN_ISSUE, args);
  }
  fs::path path(const std::string& name) const { return dir_ / name; }
  std::string at(const std::string& name) const { return path(name).string(); }

  // Exports `issue` into "out"; the test stops if the tool fails.
  fs::path exported(const authoring::Issue& issue, std::vector<std::string> extra = {}) {
    // The input name and the output folder are fixed, so a second call in the same test writes
    // over the first. Callers that export twice move or remove "out" in between.
    write_file(path("QUIRVAN1.DAT"), authoring::write_issue(issue));
    std::vector<std::string> args = {"export", at("QUIRVAN1.DAT"), "--html", "-o", at("out")};
    args.insert(args.end(), extra.begin(), extra.end());
    const Outcome r = run(args);
    // An ASSERT can't be used in a function that returns a value. A failed export is recorded here
    // and the caller still gets the path.
    EXPECT_EQ(r.status, 0) << r.err;
    return path("out");
  }

  fs::path dir_;
};

// Does not check what was read; each caller asserts that the bytes are not empty before using
// them.
std::vector<std::uint8_t> sample_issue() {
  const std::string bytes = read_file(SAMPLE_ISSUE);
  return {bytes.begin(), bytes.end()};
}

// ---- The pages.

TEST_F(Export, ArticlesComeOutAsTheViewerDrawsThem) {
  const authoring::Issue issue = fixture();
  const fs::path out = exported(issue);
  for (std::size_t k = 0; k < issue.sections.size(); ++k) {
    SCOPED_TRACE(issue.sections[k].caption);
    const auto expected = viewer_lines(issue.sections[k].article);
    // Pages count from 1 with at least two digits: k = 8 is section09.html and k = 9 is
    // section10.html.
    const auto got = page_lines(read_file(
        out / ("section" + std::string(k < 9 ? "0" : "") + std::to_string(k + 1) + ".html")));
    EXPECT_EQ(words(got), words(expected));
    // Empty lines aside (the viewer may draw one more after the end), line
    // for line in the same colour.
    EXPECT_EQ(with_text(got), with_text(expected));
  }
  // The font's glyphs for the control codes, the boxes and the blocks.
  const auto glyph_page = page_lines(read_file(out / "section10.html"));
  // Stops the test here, because the next line would index an empty list.
  ASSERT_FALSE(glyph_page.empty());
  // The viewer's lines above went through the library's own glyph table, so this literal checks
  // the table as well. The carriage return is a note and not a line break, and byte FFh comes out
  // as a no-break space.
  EXPECT_EQ(glyph_page[0].text, "☺☻♪⌂ │─╔╗█░ \u00A0.");
}

TEST_F(Export, SampleIssueWordsComeOutOnEveryPage) {
  const auto file = sample_issue();
  ASSERT_FALSE(file.empty()) << SAMPLE_ISSUE;
  const authoring::Issue issue = authoring::read_issue(file).issue;
  // The sample goes in byte for byte and is not written anew by write_issue(), so the tool reads
  // the file as it really is.
  write_file(path("QUIRVAN1.DAT"), file);
  const Outcome r = run({"export", at("QUIRVAN1.DAT"), "--html", "-o", at("out")});
  ASSERT_EQ(r.status, 0) << r.err;
  for (std::size_t k = 0; k < issue.sections.size(); ++k) {
    SCOPED_TRACE(issue.sections[k].caption);
    const auto expected = viewer_lines(issue.sections[k].article);
    const std::string page =
        read_file(path("out") / ("section0" + std::to_string(k + 1) + ".html"));
    EXPECT_EQ(words(page_lines(page)), words(expected));
    EXPECT_EQ(with_text(page_lines(page)), with_text(expected));
    // The caption is looked for unescaped, which works while the sample's captions hold no
    // character that HTML escapes.
    EXPECT_NE(page.find("<h1>" + authoring::cp437_to_utf8(issue.sections[k].caption) + "</h1>"),
              std::string::npos);
  }
}

TEST_F(Export, PagesPassTidyAndEveryLinkResolves) {
  ASSERT_TRUE(fs::exists(TIDY)) << "tidy is missing: scripts/setup.sh installs it";
  const std::vector<std::pair<const char*, std::vector<std::uint8_t>>> issues = {
      {"fixture", authoring::write_issue(fixture())}, {"sample", sample_issue()}};
  for (const auto& [name, file] : issues) {
    SCOPED_TRACE(name);
    ASSERT_FALSE(file.empty());
    const fs::path out = path(name);
    write_file(path(std::string(name) + ".dat"), file);
    // Leaves out --html, which other tests give: the command works with it and without it.
    const Outcome r = run({"export", at(std::string(name) + ".dat"), "-o", out.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    std::set<std::string> linked;
    for (const fs::path& page : pages(out)) {
      SCOPED_TRACE(page.filename().string());
      const Outcome tidy = support::run_program(TIDY, {"-errors", "-quiet", page.string()});
      // Tidy ends with 1 for warnings and 2 for errors, so a page with a mere warning fails too.
      EXPECT_EQ(tidy.status, 0) << tidy.err;
      for (const std::string& link : links(read_file(page))) {
        // Inside the folder, and there.
        EXPECT_EQ(link.find(':'), std::string::npos) << link;
        EXPECT_FALSE(link.empty() || link[0] == '/' || link.find("..") != std::string::npos)
            << link;
        // The link is used as a file name as it stands, so one with a fragment or a query would
        // fail here.
        EXPECT_TRUE(fs::is_regular_file(out / link)) << link;
        // Normalised so that "./a" and "a" are one name, comparable with the relative paths taken
        // from the folder below.
        linked.insert(fs::path(link).lexically_normal().string());
      }
    }
    // And nothing written is out of reach.
    for (const auto& e : fs::recursive_directory_iterator(out)) {
      if (!e.is_regular_file()) continue;
      const std::string file_name = fs::relative(e.path(), out).string();
      // The index is where the reader starts, so it need not be linked. README.txt, issue.json and
      // the stylesheet get no such exception.
      if (file_name == "index.html") continue;
      EXPECT_TRUE(linked.count(file_name)) << file_name << " is linked from no page";
    }
  }
}

TEST_F(Export, IndexListsTheMenuInOrderWithThePictureAndThePhrases) {
  const authoring::Issue issue = fixture();
  const std::string index = read_file(exported(issue) / "index.html");
  EXPECT_NE(index.find("<html lang=\"es\">"), std::string::npos);
  EXPECT_NE(index.find("<meta charset=\"utf-8\">"), std::string::npos);
  EXPECT_NE(index.find("name=\"viewport\""), std::string::npos);
  // The pages have to work without scripts.
  EXPECT_EQ(index.find("<script"), std::string::npos);
  std::size_t last = 0;
  for (std::size_t k = 0; k < issue.sections.size(); ++k) {
    const std::string name = "section" + std::string(k < 9 ? "0" : "") + std::to_string(k + 1);
    const std::size_t here =
        index.find("<li><a href=\"" + name + ".html\">" + issue.sections[k].caption + "</a></li>");
    // Has to stop the test: npos is larger than any position, so a missing entry would pass the
    // order check below. Positions that keep rising show that the entries stand in menu order.
    ASSERT_NE(here, std::string::npos) << name;
    EXPECT_GT(here, last);
    last = here;
  }
  EXPECT_NE(index.find("<img src=\"title.png\""), std::string::npos);
  EXPECT_NE(index.find("<li>Bienvenidos a QUIRVAN</li>"), std::string::npos);
  EXPECT_NE(index.find("<li>tab○here♪</li>"), std::string::npos);  // as the ticker draws them
}

TEST_F(Export, SectionPagesLinkTheirNeighbours) {
  const authoring::Issue issue = fixture();
  const fs::path out = exported(issue);
  const std::string first = read_file(out / "section01.html");
  const std::string second = read_file(out / "section02.html");
  // Built without a leading zero, so it needs a fixture of ten sections or more; with its 14 this
  // is section14.html.
  const std::string last =
      read_file(out / ("section" + std::to_string(issue.sections.size()) + ".html"));
  // The first page has no previous one and the last no next one, so those links must be absent and
  // not lead nowhere.
  EXPECT_EQ(first.find("rel=\"prev\""), std::string::npos);
  EXPECT_NE(first.find("rel=\"next\" href=\"section02.html\""), std::string::npos);
  EXPECT_NE(second.find("rel=\"prev\" href=\"section01.html\""), std::string::npos);
  EXPECT_NE(second.find("rel=\"next\" href=\"section03.html\""), std::string::npos);
  EXPECT_EQ(last.find("rel=\"next\""), std::string::npos);
  for (const std::string* page : {&first, &second, &last}) {
    EXPECT_NE(page->find("href=\"index.html\""), std::string::npos);
  }
}

TEST_F(Export, TextsFromTheFileAreEscapedAndNamesComeFromTheTool) {
  ASSERT_TRUE(fs::exists(TIDY)) << "tidy is missing: scripts/setup.sh installs it";
  authoring::Issue issue = fixture();
  // Two sections keep the list of expected files short.
  issue.sections.resize(2);
  issue.sections[0].caption = "../../<script>alert(1)</script>";
  issue.sections[0].article = "</pre><script>alert('x')</script> & <b>\"\n";
  issue.phrases = {"<img src=x onerror=alert(1)>"};
  const fs::path out = exported(issue);
  std::set<std::string> names;
  // Lists from the test's folder, one level above "out", so a file that landed beside the output
  // folder would show up too.
  for (const auto& e : fs::recursive_directory_iterator(path(""))) {
    names.insert(fs::relative(e.path(), path("")).string());
  }
  // The sets must be equal, so an extra file fails as well as a missing one. music1_1.mid is
  // expected although neither of the two sections left plays it: the files follow from what the
  // issue holds.
  EXPECT_EQ(names, (std::set<std::string>{"QUIRVAN1.DAT",
                                          "out",
                                          "out/README.txt",
                                          "out/index.html",
                                          "out/issue.json",
                                          "out/music",
                                          "out/music/music0_0.mid",
                                          "out/music/music1_0.mid",
                                          "out/music/music1_1.mid",
                                          "out/section01.html",
                                          "out/section02.html",
                                          "out/sounds",
                                          "out/sounds/farewell.ogg",
                                          "out/sounds/farewell.wav",
                                          "out/sounds/flash.ogg",
                                          "out/sounds/flash.wav",
                                          "out/sounds/opening.ogg",
                                          "out/sounds/opening.wav",
                                          "out/sounds/section_enter.ogg",
                                          "out/sounds/section_enter.wav",
                                          "out/sounds/section_exit.ogg",
                                          "out/sounds/section_exit.wav",
                                          "out/style.css",
                                          "out/title.png"}));
  for (const fs::path& page : pages(out)) {
    const std::string html = read_file(page);
    const Outcome tidy = support::run_program(TIDY, {"-errors", "-quiet", page.string()});
    EXPECT_EQ(tidy.status, 0) << page << "\n" << tidy.err;
    EXPECT_EQ(html.find("<script"), std::string::npos) << page;
    EXPECT_EQ(html.find("<img src=x"), std::string::npos) << page;
    EXPECT_EQ(html.find("<b>"), std::string::npos) << page;
  }
  const std::string page = read_file(out / "section01.html");
  // Decoded again, the article is what went in, so escaping lost nothing. Had its own </pre> been
  // written unescaped, page_lines() would have stopped there.
  EXPECT_EQ(words(page_lines(page)),
            (std::vector<std::string>{"</pre><script>alert('x')</script>", "&", "<b>\""}));
  EXPECT_NE(page.find("<title>../../&lt;script&gt;alert(1)&lt;/script&gt;</title>"),
            std::string::npos);
}

// Lays every page out at a phone's width in headless Chromium, when the
// machine has it, and reads back what the layout gave.
TEST_F(Export, PagesReadOnAPhoneInABrowser) {
  if (std::string(CHROMIUM).empty()) GTEST_SKIP() << "no Chromium on this machine";
  const auto file = sample_issue();
  ASSERT_FALSE(file.empty()) << SAMPLE_ISSUE;
  write_file(path("QUIRVAN1.DAT"), file);
  const Outcome r = run({"export", at("QUIRVAN1.DAT"), "-o", at("out")});
  ASSERT_EQ(r.status, 0) << r.err;
  std::string list;
  for (const fs::path& page : pages(path("out"))) {
    // Builds the inside of a JavaScript array, such as "index.html", "section01.html". The names
    // come from the tool and need no escaping.
    list += (list.empty() ? "\"" : ", \"") + page.filename().string() + "\"";
  }
  // The probe is the test's own page; the exported ones hold no script.
  write_file(path("probe.html"), std::string(R"(<!DOCTYPE html><html><body>
<iframe id="f" style="width:390px;height:800px;border:0"></iframe><pre id="result"></pre>
<script>
const pages = [)") + list + R"(], results = {};
const frame = document.getElementById("f");
function next() {
  if (pages.length === 0) {
    document.getElementById("result").textContent = JSON.stringify(results);
    return;
  }
  const name = pages.shift();
  frame.onload = () => {
    const d = frame.contentDocument, pre = d.querySelector("pre"), img = d.querySelector("img");
    const blue = d.querySelector("span.c197");
    results[name] = {
      page: d.documentElement.scrollWidth, view: d.documentElement.clientWidth,
      pre_scroll: pre ? pre.scrollWidth : 0, pre_client: pre ? pre.clientWidth : 0,
      white_space: pre ? getComputedStyle(pre).whiteSpace : "",
      blue: blue ? getComputedStyle(blue).color : "",
      img: img ? img.getBoundingClientRect().width : 0};
    next();
  };
  frame.src = "out/" + name;
}
next();
</script></body></html>)");
  // Pages opened from files count as foreign to each other, so without
  // --allow-file-access-from-files the probe could not look into its frame. The virtual time
  // budget lets the pages load one after another before --dump-dom prints the document as the
  // script left it.
  const Outcome browser = support::run_program(
      CHROMIUM, {"--headless", "--no-sandbox", "--disable-gpu", "--allow-file-access-from-files",
                 "--virtual-time-budget=20000", "--dump-dom", "file://" + at("probe.html")});
  ASSERT_EQ(browser.status, 0) << browser.err;
  const std::size_t start = browser.out.find("<pre id=\"result\">");
  const std::size_t end = browser.out.find("</pre>", start);
  ASSERT_NE(start, std::string::npos) << browser.out;
  // The tag is 17 characters long, and what follows it up to </pre> is the JSON. The browser
  // escapes &, < and > when it prints the document, so they are decoded before parsing.
  const auto results =
      nlohmann::json::parse(decode_entities(browser.out.substr(start + 17, end - start - 17)));
  // Each page adds one entry once it has loaded, so a smaller count means that one is missing.
  ASSERT_EQ(results.size(), pages(path("out")).size()) << results.dump();
  bool some_article_scrolls = false;
  for (const auto& [name, got] : results.items()) {
    SCOPED_TRACE(name + ": " + got.dump());
    EXPECT_LE(got["page"].get<int>(), got["view"].get<int>());  // the page itself never scrolls
    if (name == "index.html") {
      // A width above 0 shows that the picture takes up room; the next line keeps it within the
      // phone's width.
      EXPECT_GT(got["img"].get<double>(), 0);
      EXPECT_LE(got["img"].get<double>(), got["view"].get<double>());
      continue;
    }
    EXPECT_EQ(got["white_space"], "pre");  // the article's lines never wrap
    // At least one article must be wider than its box. Otherwise the check that the page itself
    // never scrolls would say nothing about long lines.
    some_article_scrolls |= got["pre_scroll"].get<int>() > got["pre_client"].get<int>();
    EXPECT_EQ(got["blue"], "rgb(0, 0, 255)");  // AZUL, as every sample article uses it
  }
  EXPECT_TRUE(some_article_scrolls);
}

// ---- Sounds and music.

struct Decoded {
  int rate = 0, channels = 0;
  std::vector<float> frames;
};

// A file that can't be opened gives rate 0, no channels and no frames, so the caller's comparisons
// fail and nothing has to be checked here.
Decoded decode(const fs::path& file) {
  SF_INFO info{};
  SNDFILE* f = sf_open(file.string().c_str(), SFM_READ, &info);
  if (f == nullptr) return {};
  Decoded d{info.samplerate, info.channels,
            std::vector<float>(static_cast<std::size_t>(info.frames))};
  // Cut down to the frames really read, so a file whose header promises more than it holds shows
  // up as a wrong size.
  d.frames.resize(static_cast<std::size_t>(sf_readf_float(f, d.frames.data(), info.frames)));
  sf_close(f);
  return d;
}

TEST_F(Export, SoundsComeOutAsWavAndOggWhereTheViewerPlaysThem) {
  authoring::Issue issue = fixture();
  issue.sounds.flash.clear();  // the viewer could not play it: no file, no player
  issue.sounds.section_exit = Bytes(11025, 0);
  // A square wave with a period of 25 samples: 12 at 40, then 13 at 216. At 11025 samples a second
  // that is 441 Hz for one second. Around the middle value of 128 the levels are (40 - 128) / 128
  // = -0.6875 and +0.6875.
  for (std::size_t i = 0; i < 11025; ++i) issue.sounds.section_exit[i] = i % 25 < 12 ? 40 : 216;
  const fs::path out = exported(issue);
  const std::pair<const char*, const Bytes*> sounds[] = {
      {"opening", &issue.sounds.opening},
      {"farewell", &issue.sounds.farewell},
      {"section_enter", &issue.sounds.section_enter},
      {"section_exit", &issue.sounds.section_exit}};
  for (const auto& [key, samples] : sounds) {
    SCOPED_TRACE(key);
    const std::string wav = read_file(out / "sounds" / (std::string(key) + ".wav"));
    // The WAV can be compared byte for byte. Ogg compression loses detail, so only its rate,
    // channels and length are held to the original.
    const Bytes expected = authoring::sound_wav(*samples);
    EXPECT_EQ(wav, std::string(expected.begin(), expected.end()));
    const Decoded ogg = decode(out / "sounds" / (std::string(key) + ".ogg"));
    EXPECT_EQ(ogg.rate, 11025);
    EXPECT_EQ(ogg.channels, 1);
    EXPECT_EQ(ogg.frames.size(), samples->size());
  }
  // The square wave survives the encoding.
  const Decoded square = decode(out / "sounds/section_exit.ogg");
  ASSERT_EQ(square.frames.size(), 11025u);
  // Sample 2505 is the sixth of a low half and 2518 lies inside a high half, both away from the
  // edges, where lossy coding strays most. The limit of 0.5 leaves room below the 0.6875 that went
  // in.
  EXPECT_LT(square.frames[100 * 25 + 5], -0.5f);
  EXPECT_GT(square.frames[100 * 25 + 18], 0.5f);
  EXPECT_FALSE(fs::exists(out / "sounds/flash.wav"));

  const std::string index = read_file(out / "index.html");
  const std::string section = read_file(out / "section03.html");
  // True only if the page offers both forms, so a browser that plays just one of them still has a
  // sound.
  auto plays = [](const std::string& page, const std::string& key) {
    return page.find("<source src=\"sounds/" + key + ".ogg\" type=\"audio/ogg\">") !=
               std::string::npos &&
           page.find("<source src=\"sounds/" + key + ".wav\" type=\"audio/wav\">") !=
               std::string::npos;
  };
  EXPECT_TRUE(plays(index, "opening"));
  EXPECT_TRUE(plays(index, "farewell"));
  EXPECT_FALSE(plays(index, "flash"));
  // The index says in words that a sound is missing, in place of a player without a file.
  EXPECT_NE(index.find("no hay sonido"), std::string::npos);
  EXPECT_TRUE(plays(section, "section_enter"));
  EXPECT_TRUE(plays(section, "section_exit"));
  EXPECT_FALSE(plays(section, "opening"));
}

TEST_F(Export, EachSectionLinksTheSequenceTheViewerPlaysForIt) {
  const authoring::Issue issue = fixture();
  const fs::path out = exported(issue);
  struct Case {
    const char* page;
    const char* expected;
  };
  // The section rows follow from fixture(): sequence 9 is no music, file 3 is absent, file 1 has
  // no sequence 5, and section 4 keeps the valid pair 1 and 1. The index links file 0, sequence 0.
  const Case cases[] = {
      {"index.html",
       "<a href=\"music/music0_0.mid\" type=\"audio/midi\">archivo 0, secuencia 0</a>"},
      {"section01.html", "Música de la sección: ninguna."},
      {"section02.html", "archivo 3, secuencia 1, que el número no trae."},
      {"section03.html", "archivo 1, secuencia 5, que el número no trae."},
      {"section04.html",
       "<a href=\"music/music1_1.mid\" type=\"audio/midi\">archivo 1, secuencia 1</a>"},
  };
  for (const Case& c : cases) {
    EXPECT_NE(read_file(out / c.page).find(c.expected), std::string::npos) << c.page;
  }
  // The expected file is made from the sequence stored in the issue and not from one_note_song(),
  // so the check does not depend on the XMI form keeping the song's exact bytes.
  const authoring::XmiImage image = authoring::parse_xmi(issue.music[1]);
  const Bytes smf = authoring::smf_from_xmi_events(image.sequences[1].events);
  EXPECT_EQ(read_file(out / "music/music1_1.mid"), std::string(smf.begin(), smf.end()));
}

// ---- The rest of the folder.

TEST_F(Export, StylesheetShowsEachColourWhereItReadsAndTheTextColourElsewhere) {
  const std::string css = read_file(exported(fixture()) / "style.css");
  const auto& palette = authoring::viewer_palette_8bit();
  // Entry 194 is the grey behind the text, against which each colour is measured; 193 is the
  // colour that stands in for those that don't read on it.
  const authoring::Rgb window = palette[194], text = palette[193];
  const std::regex rule(R"(\.c(\d+) \{ color: #([0-9a-f]{6}); \})");
  std::set<int> seen;
  for (std::sregex_iterator it(css.begin(), css.end(), rule), done; it != done; ++it) {
    const int n = std::stoi((*it)[1]);
    const unsigned v = std::stoul((*it)[2], nullptr, 16);
    // Takes the six digits apart into red, green and blue: 0000ff gives 0, 0 and 255.
    const authoring::Rgb shown{static_cast<std::uint8_t>(v >> 16),
                               static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)};
    const authoring::Rgb own = palette[static_cast<std::size_t>(n)];
    SCOPED_TRACE(n);
    // 4.5 to 1 is the least contrast that the WCAG guidelines ask of normal text at level AA.
    if (authoring::contrast_ratio(own, window) >= 4.5) {
      EXPECT_EQ(shown, own);
    } else {
      EXPECT_EQ(shown, text);
    }
    seen.insert(n);
  }
  // A set counts an index once however often it has a rule, so 256 means that each colour an
  // escape can give is covered.
  EXPECT_EQ(seen.size(), 256u);
  // AZUL reads on the grey; ROJO and the grey itself do not.
  EXPECT_NE(css.find(".c197 { color: #0000ff; }"), std::string::npos);
  EXPECT_NE(css.find(".c195 { color: #282828; }"), std::string::npos);
  // The grey on itself has a contrast of 1 to 1, the lowest there is, so it gets the text colour's
  // #282828.
  EXPECT_NE(css.find(".c194 { color: #282828; }"), std::string::npos);
}

TEST_F(Export, TitleAltComesFromTheOptionTheManifestOrTheFirstCaption) {
  write_file(path("issue.toml"), std::string("[issue]\ntitle_alt = \"QUIRVAN, número 1\"\n"));
  write_file(path("plain.toml"), std::string("[issue]\ntitle = \"t.png\"\n"));
  struct Case {
    std::vector<std::string> extra;
    const char* alt;
  };
  // The option wins over the manifest, and the manifest over the first caption; a manifest without
  // title_alt counts as none. The rows also try both ways of giving a value, after a space and
  // after =.
  const Case cases[] = {
      {{}, "plain lines"},
      {{"--manifest", at("issue.toml")}, "QUIRVAN, número 1"},
      {{"--manifest=" + at("plain.toml")}, "plain lines"},
      {{"--title-alt", "A & B"}, "A &amp; B"},
      {{"--manifest", at("issue.toml"), "--title-alt=Otro"}, "Otro"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.alt);
    // Without this, an index left by the row before could satisfy the check.
    fs::remove_all(path("out"));
    const std::string index = read_file(exported(fixture(), c.extra) / "index.html");
    EXPECT_NE(index.find("alt=\"" + std::string(c.alt) + "\""), std::string::npos)
        << index.substr(0, 800);
  }
}

TEST_F(Export, AuthorsManifestNamesThePictureAndStillBuilds) {
  authoring::Issue issue = fixture();
  // Sections 2 and 3 of the fixture name music that the issue lacks; here they are pointed at
  // sequences that exist, 1 and 0 of file 1.
  issue.sections[1].music_file = 1;  // what build can make again
  issue.sections[2].sequence = 0;
  write_file(path("a.dat"), authoring::write_issue(issue));
  ASSERT_EQ(run({"extract", at("a.dat"), "-o", at("src")}).status, 0);
  std::string manifest = read_file(path("src/issue.toml"));
  const std::size_t head = manifest.find("[issue]\n");
  ASSERT_NE(head, std::string::npos);
  // "[issue]" and its line feed are 8 characters, so the key lands as the first one of that table.
  manifest.insert(head + 8, "title_alt = \"Tapa: QUIRVAN <1>\"\n");
  write_file(path("src/issue.toml"), manifest);
  const Outcome build = run({"build", at("src/issue.toml"), "-o", at("b.dat")});
  ASSERT_EQ(build.status, 0) << build.err;
  EXPECT_EQ(read_file(path("b.dat")), read_file(path("a.dat")));  // the key stays out of it
  // The issue file does not carry the picture's text, so export has to be given the manifest
  // again.
  const Outcome r =
      run({"export", at("b.dat"), "-o", at("web"), "--manifest", at("src/issue.toml")});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(read_file(path("web/index.html")).find("alt=\"Tapa: QUIRVAN &lt;1&gt;\""),
            std::string::npos);
}

TEST_F(Export, IssueJsonIsTheInfoDescriptionAndReadmeSaysWhatIsThere) {
  const fs::path out = exported(fixture());
  // Describes the same QUIRVAN1.DAT that exported() wrote and left in the folder.
  const Outcome info = run({"info", at("QUIRVAN1.DAT"), "--json"});
  ASSERT_EQ(info.status, 0) << info.err;
  // Compared as parsed values, so spacing and the order of keys don't matter.
  EXPECT_EQ(nlohmann::json::parse(read_file(out / "issue.json")), nlohmann::json::parse(info.out));
  const std::string readme = read_file(out / "README.txt");
  for (const char* name : {"index.html", "sectionNN.html", "sounds/", "music/", "issue.json"}) {
    EXPECT_NE(readme.find(name), std::string::npos) << name;
  }
}

TEST_F(Export, SameIssueGivesTheSameFolder) {
  const fs::path first = exported(fixture());
  // Both exports go to "out", so the first is moved away before the second is made.
  fs::rename(first, path("first"));
  const fs::path second = exported(fixture());
  for (const auto& e : fs::recursive_directory_iterator(path("first"))) {
    if (!e.is_regular_file()) continue;
    const fs::path name = fs::relative(e.path(), path("first"));
    // Catches output that depends on time or chance, such as a random stream number in an Ogg
    // file.
    EXPECT_EQ(read_file(e.path()), read_file(second / name)) << name;
  }
}

TEST_F(Export, DamagedIssueExportsWhatItHoldsWithWarnings) {
  Bytes file = authoring::write_issue(fixture());
  file.resize(file.size() - 10);  // the last article loses its end
  write_file(path("cut.dat"), file);
  Outcome r = run({"export", at("cut.dat"), "-o", at("out")});
  // Damage in one place is a warning and the export goes through with status 0. Only a file with
  // nothing to read, as below, ends with 1.
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("warning: "), std::string::npos);
  EXPECT_TRUE(fs::exists(path("out/index.html")));
  write_file(path("junk.dat"), std::string("not an issue"));
  r = run({"export", at("junk.dat"), "-o", at("junk")});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("nothing readable"), std::string::npos) << r.err;
}

TEST_F(Export, CommandLineMistakesAreUsageErrors) {
  write_file(path("a.dat"), authoring::write_issue(fixture()));
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  // The last two rows end with the option itself, so there is no argument left to serve as its
  // value.
  const Case cases[] = {
      {{"export", at("a.dat")}, "the output is missing"},
      {{"export", "-o", at("out")}, "give exactly one issue file"},
      {{"export", at("a.dat"), at("a.dat"), "-o", at("out")}, "give exactly one issue file"},
      {{"export", at("a.dat"), "--pdf", "-o", at("out")}, "unknown option --pdf"},
      {{"export", at("a.dat"), "-o", at("out"), "--title-alt"}, "--title-alt needs a value"},
      {{"export", at("a.dat"), "-o", at("out"), "--manifest"}, "--manifest needs a value"},
  };
  for (const Case& c : cases) {
    const Outcome r = run(c.args);
    // Status 2 is kept for a wrong command line. A file that can't be opened or a manifest that
    // can't be used ends with 1, as the checks after the loop show.
    EXPECT_EQ(r.status, 2) << c.message;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
  const Outcome missing = run({"export", at("none.dat"), "-o", at("out")});
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("cannot open"), std::string::npos) << missing.err;
  const Outcome bad_manifest =
      run({"export", at("a.dat"), "-o", at("out"), "--manifest", at("a.dat")});
  EXPECT_EQ(bad_manifest.status, 1) << bad_manifest.err;
  // Help that was asked for is no mistake: it ends with 0 and goes to the standard output, while
  // the messages above go to the error stream.
  const Outcome help = run({"export", "--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("usage: quirvan-issue export FILE"), std::string::npos);
  EXPECT_NE(run({"--help"}).out.find("export FILE --html -o DIR"), std::string::npos);
}

}  // namespace
