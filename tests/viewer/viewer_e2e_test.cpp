// The viewer from the disclaimer to F10, run headless the way a reader meets it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "authoring/issue_file.h"
#include "tests/support/bytes.h"
#include "tests/support/reference.h"
#include "tests/support/viewer.h"

namespace {

using nlohmann::json;
using support::put32;

// Names the test's own directory, so tests do not share files. Parameterized tests have slashes in
// both names, which would make nested paths: "Keys/Disclaimer" and "AnswersAsAsked/s" become
// "Keys_Disclaimer_AnswersAsAsked_s".
std::string here() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(info->test_suite_name()) + "_" + info->name();
  std::replace(name.begin(), name.end(), '/', '_');
  return name;
}

// The line feed goes between lines and not after the last, so the text has exactly n lines:
// lines(2) is "renglon 0\nrenglon 1".
std::string lines(int n) {
  std::string s;
  for (int k = 0; k < n; ++k) s += (k ? "\n" : "") + ("renglon " + std::to_string(k));
  return s;
}

// The opening question mark is left out because its bytes depend on the console's encoding; this
// part is the same in both.
const std::string kQuestion = "Acepta esto?[Si/No]\n";

// ---- Disclaimer ----

struct AnswerCase {
  const char* name;
  // Key names separated by spaces, sent by a single "key" line of the script.
  std::string keys;
  int status;
  // How often the question is printed again after the first time, once for each character read
  // that is no answer.
  int extra_questions;
  bool accepted;
};
void PrintTo(const AnswerCase& c, std::ostream* os) {
  *os << c.name;
}

class Disclaimer : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(Disclaimer, AnswersAsAsked) {
  const auto& c = GetParam();
  const auto dir = support::fresh_dir(here()).string();
  const auto file =
      support::write_issue_file(dir, authoring::write_issue(support::fixture_issue({"hola"})));
  const auto r = support::run_script(dir, {"key " + c.keys, "state s.json"}, file);
  EXPECT_EQ(r.status, c.status) << r.err;
  // Searching backwards from position 0 can match only at the very start, so this tests a prefix.
  EXPECT_EQ(r.out.rfind("\n\t\t\t\tDISCLAIMER\n\n", 0), 0u);
  EXPECT_EQ(support::count(r.out, kQuestion), 1 + c.extra_questions);
  EXPECT_EQ(r.out.find("Joya,Bancame un cacho...") != std::string::npos, c.accepted);
  EXPECT_EQ(r.out.find("CARETA!!!!!") != std::string::npos, !c.accepted);
}

// A wrong letter costs one more question and an arrow costs two, as on a DOS console, where a
// special key is read as a 0 followed by a scan code and neither is an answer.
INSTANTIATE_TEST_SUITE_P(Keys, Disclaimer,
                         ::testing::Values(AnswerCase{"s", "s", 0, 0, true},
                                           AnswerCase{"S", "S", 0, 0, true},
                                           AnswerCase{"n", "n", 1, 0, false},
                                           AnswerCase{"N", "N", 1, 0, false},
                                           AnswerCase{"other_asks_again", "x s", 0, 1, true},
                                           AnswerCase{"arrow_asks_twice", "up n", 1, 2, false}),
                         [](const auto& tc) { return std::string(tc.param.name); });

TEST(DisclaimerText, HeadingFourteenLinesAndTheQuestion) {
  const auto dir = support::fresh_dir(here()).string();
  const auto file =
      support::write_issue_file(dir, authoring::write_issue(support::fixture_issue({"hola"})));
  const auto r = support::run_script(dir, {"key n"}, file);
  ASSERT_EQ(r.status, 1) << r.err;
  const std::string head = "\n\t\t\t\tDISCLAIMER\n\n";
  ASSERT_EQ(r.out.rfind(head, 0), 0u);
  // The console writes code page 437 as it is, or as UTF-8 in a UTF-8 locale.
  const bool utf8 = r.out.find("\xC2\xBF" + kQuestion) != std::string::npos;
  // The first line feed ends the last line of the body and the second makes the empty line before
  // the question.
  const std::string tail =
      "\n\n" + std::string(utf8 ? "\xC2\xBF" : "\xA8") + kQuestion + "CARETA!!!!!";
  // Must hold before the subtractions below: the sizes are unsigned, so a shorter output would
  // wrap to a huge position and make substr throw.
  ASSERT_GT(r.out.size(), head.size() + tail.size());
  ASSERT_EQ(r.out.substr(r.out.size() - tail.size()), tail);
  // The line feed that ended the last body line was cut off with the tail. It is put back so that
  // the loop, which looks for line feeds, counts that line too.
  const std::string body =
      r.out.substr(head.size(), r.out.size() - head.size() - tail.size()) + "\n";
  int count = 0, long_ones = 0;
  for (std::size_t at = 0, end; (end = body.find('\n', at)) != std::string::npos; at = end + 1) {
    std::size_t characters = 0;
    // Counts characters and not bytes. In UTF-8 the bytes of the form 10xxxxxx continue a
    // character and are skipped, so C3 B3 counts as one; in code page 437 each byte is a
    // character.
    for (std::size_t k = at; k < end; ++k)
      characters += !utf8 || (static_cast<unsigned char>(body[k]) & 0xC0) != 0x80;
    EXPECT_GT(characters, 0u) << "no empty line inside the body";
    ++count;
    long_ones += characters > 80;
  }
  EXPECT_EQ(count, 14);
  // Three of the fourteen lines are wider than an 80-column screen, and the test holds the text to
  // that.
  EXPECT_EQ(long_ones, 3);
}

// ---- Start-up failures ----

struct FailureCase {
  const char* name;
  // Number of articles in the issue, each of 5000 letters; 0 gives an issue with no sections.
  int sections;
  std::vector<std::string> args;
  std::vector<std::string> script;
  // Exit status to expect; a negative value means that the status is not compared.
  int status;
  std::string text;  // expected on standard output, empty for none
  // What is done to the valid issue before the run. The "far" kinds overwrite one stored position
  // with 0x80000000, and the others replace, shorten, enlarge or leave out the file.
  enum Patch {
    none,
    no_file,
    title_far,
    index_far,
    enter_sound_far,
    random_bytes,
    text_file,
    truncated,
    folder,
    huge_text_file
  } patch = none;
  // The port's line on standard error: FILE stands for the issue file's path.
  std::string line = {};
};
void PrintTo(const FailureCase& c, std::ostream* os) {
  *os << c.name;
}

class StartFailure : public ::testing::TestWithParam<FailureCase> {};

// Writes a valid issue, applies the case's patch, runs the viewer and then compares the status,
// standard output and standard error. An expectation left empty, or a negative status, is skipped.
TEST_P(StartFailure, EndsWithItsStatusAndText) {
  const auto& c = GetParam();
  const auto dir = support::fresh_dir(here()).string();
  std::vector<std::string> articles(static_cast<std::size_t>(c.sections), std::string(5000, 'a'));
  // Receives the places where write_issue put the index and other parts, so the patches can reach
  // a field without fixed file positions.
  authoring::Layout layout;
  auto bytes = authoring::write_issue(support::fixture_issue(articles), &layout);
  // The message for this case names position 2147484726, which is 0x80000000 + 1078, because the
  // check reports where the pixels begin. Its length 307200 is 640 x 480.
  if (c.patch == FailureCase::title_far) put32(bytes, layout.index + 116, 0x80000000u);
  // The file's first four bytes hold the position of the index, so this sends the viewer far past
  // the end before it has read any section.
  if (c.patch == FailureCase::index_far) put32(bytes, 0, 0x80000000u);
  if (c.patch == FailureCase::enter_sound_far) put32(bytes, layout.index + 12, 0x80000000u);
  // The index lies in the half that is cut away, so the complaint is about the index position.
  if (c.patch == FailureCase::truncated) bytes.resize(bytes.size() / 2);
  if (c.patch == FailureCase::random_bytes) {
    // A fixed seed gives the same bytes in each run. The multiplication wraps at 32 bits by the
    // rules of unsigned arithmetic, and the top byte of each state is stored.
    std::uint32_t s = 12345;
    for (auto& b : bytes) b = static_cast<std::uint8_t>((s = s * 1103515245u + 12345u) >> 24);
  }
  if (c.patch == FailureCase::text_file || c.patch == FailureCase::huge_text_file) {
    // The wording is part of the test. The viewer takes "# No" (23 20 4E 6F) as a little-endian
    // index position, which gives the 1867391011 of the expected message, and the text is 56 bytes
    // long. Changing the start or the length changes that message.
    const std::string text = "# Notes\n\nNot an issue at all, only a few lines of text.\n";
    bytes.assign(text.begin(), text.end());
  }
  // No issue file here and no --file: the viewer's own message, after the disclaimer.
  std::string file;
  // The folder takes the default file name and `file` stays empty, so the viewer looks for the
  // issue by itself, as in the no_file case.
  if (c.patch == FailureCase::folder) {
    std::filesystem::create_directories(dir + "/QUIRVAN1.DAT");
  } else if (c.patch != FailureCase::no_file) {
    file = support::write_issue_file(dir, bytes);
  }
  // Grows the 56-byte text to 65 MiB. Its first bytes stay the same as in the text_file case, so
  // size alone makes the viewer answer with the memory message instead of the list of faults.
  if (c.patch == FailureCase::huge_text_file) std::filesystem::resize_file(file, 65u << 20);
  const auto r = support::run_script(dir, c.script, file, c.args);
  // The index_seek case has -1 here and relies on its text alone.
  if (c.status >= 0) {
    EXPECT_EQ(r.status, c.status) << r.err;
  }
  if (!c.text.empty()) {
    EXPECT_NE(r.out.find(c.text), std::string::npos) << r.out;
  }
  if (!c.line.empty()) {
    std::string line = c.line;
    // Some lines name the file twice, once at the start and once in the advice to run the check,
    // hence the loop. Each search starts from the beginning again, so the path put in must not
    // contain FILE in capitals, or the loop would not end.
    for (std::size_t at; (at = line.find("FILE")) != std::string::npos;)
      line.replace(at, 4, dir + "/QUIRVAN1.DAT");
    EXPECT_NE(r.err.find(line), std::string::npos) << r.err;
  }
}

// Accepts the disclaimer, leaves the title and opens the first article. Cases that fail on opening
// an article need all three keys; the others fail right after the first.
const std::vector<std::string> kToArticle = {"key s", "key space", "key enter", "state s.json"};
const std::string kDamaged = "quirvan: FILE is damaged or is not an issue file: ";
const std::string kCheck = " ('quirvan-issue check FILE' lists every fault)\n";

// The heap sizes are chosen to run out at successive points. 79 is one byte short of a single
// 80-byte section record. 300000 holds the record but not the plasma's 307204 bytes. 310000 holds
// the plasma and leaves less than 3000 bytes, too few for the 5000-letter article; that case also
// turns sound and music off. sound_seek passes "m" alone, since with "d" the damaged sound would
// not be needed.
INSTANTIATE_TEST_SUITE_P(
    Statuses, StartFailure,
    ::testing::Values(
        FailureCase{
            "no_issue_file",
            1,
            {},
            {"key s"},
            1,
            "Joya,Bancame un cacho...\nERROR:No encuentro QUIRVAN.DAT, ponete las pilas che!\n",
            FailureCase::no_file,
            "quirvan: cannot open the issue file FILE: no such file or directory\n"},
        FailureCase{"refused",
                    1,
                    {},
                    {"key n"},
                    1,
                    "CARETA!!!!!",
                    FailureCase::none,
                    "quirvan: the disclaimer was not accepted, so the issue stays closed\n"},
        FailureCase{"no_sections",
                    0,
                    {},
                    {"key s"},
                    8,
                    "",
                    FailureCase::none,
                    kDamaged + "section count 0 is outside 1 to 128" + kCheck},
        FailureCase{"section_table_heap",
                    1,
                    {"--heap=79"},
                    {"key s"},
                    8,
                    "",
                    FailureCase::none,
                    "quirvan: the viewer's memory is too small for this issue (79 bytes; --heap "
                    "sets it)\n"},
        FailureCase{"plasma_heap",
                    1,
                    {"--heap=300000"},
                    {"key s"},
                    3,
                    "",
                    FailureCase::none,
                    "quirvan: the viewer's memory is too small for this issue (300000 bytes; "
                    "--heap sets it)\n"},
        FailureCase{"article_heap",
                    1,
                    {"--heap=310000", "d", "m"},
                    kToArticle,
                    45,
                    "",
                    FailureCase::none,
                    "quirvan: the viewer's memory is too small for this article (310000 bytes; "
                    "--heap sets it)\n"},
        FailureCase{"no_graphics",
                    1,
                    {"--fail-graphics=all"},
                    {"key s"},
                    10,
                    "Lo siento che, pero necesito un VGA como minimo",
                    FailureCase::none,
                    "quirvan: no graphics screen could be opened\n"},
        FailureCase{"title_seek",
                    1,
                    {},
                    {"key s"},
                    10,
                    "",
                    FailureCase::title_far,
                    kDamaged + "title picture: position 2147484726 + length 307200 runs past"},
        FailureCase{"sound_seek",
                    1,
                    {"m"},
                    kToArticle,
                    30,
                    "",
                    FailureCase::enter_sound_far,
                    kDamaged + "section-enter sound: position 2147483648 + length 64 runs past"},
        FailureCase{"index_seek",
                    1,
                    {"d", "m"},
                    {"key s"},
                    -1,
                    "Falla en QUIRVAN.DAT",
                    FailureCase::index_far},
        // Not issues at all, or half of one: the viewer's status, then what check finds first.
        FailureCase{"random_bytes",
                    1,
                    {},
                    {"key s"},
                    3,
                    "Joya,Bancame un cacho...",
                    FailureCase::random_bytes,
                    kDamaged + "index: position "},
        FailureCase{"text_file",
                    1,
                    {},
                    {"key s"},
                    3,
                    "Joya,Bancame un cacho...",
                    FailureCase::text_file,
                    kDamaged +
                        "index: position 1867391011 + length 1152 runs past the end of the file "
                        "(56 bytes)" +
                        kCheck},
        FailureCase{"truncated",
                    1,
                    {},
                    {"key s"},
                    3,
                    "Joya,Bancame un cacho...",
                    FailureCase::truncated,
                    kDamaged + "index: position "},
        // Larger than any issue: not read through for its faults.
        FailureCase{"huge_text_file",
                    1,
                    {},
                    {"key s"},
                    3,
                    "",
                    FailureCase::huge_text_file,
                    "quirvan: the viewer's memory is too small for this issue (16777216 bytes; "
                    "--heap sets it)\n"},
        FailureCase{"folder_in_its_place",
                    1,
                    {},
                    {"key s"},
                    1,
                    "ERROR:No encuentro QUIRVAN.DAT, ponete las pilas che!\n",
                    FailureCase::folder,
                    "quirvan: cannot open the issue file FILE: it is a folder, not a file\n"}),
    [](const auto& tc) { return std::string(tc.param.name); });

// ---- Switches and modes ----

struct SwitchCase {
  const char* name;
  std::vector<std::string> args;
  // Expected values of BDigi, BMidi and B256C, each 0 or 1.
  int digi, midi, colours256;
};
void PrintTo(const SwitchCase& c, std::ostream* os) {
  *os << c.name;
}

class Switches : public ::testing::TestWithParam<SwitchCase> {};

// Reads the state right after the disclaimer, while the title is up, and checks that the mode, the
// colour slots and the ticker colour all follow from the switches.
TEST_P(Switches, ByTheFirstCharacterOfThreeArguments) {
  const auto& c = GetParam();
  const auto dir = support::fresh_dir(here()).string();
  const auto file =
      support::write_issue_file(dir, authoring::write_issue(support::fixture_issue({"hola"})));
  const auto r = support::run_script(dir, {"key s", "state s.json"}, file, c.args);
  ASSERT_EQ(r.status, 0) << r.err;
  const auto s = support::read_state(dir + "/s.json");
  const auto& v = s["vars"];
  EXPECT_EQ(v["BDigi"], c.digi);
  EXPECT_EQ(v["BMidi"], c.midi);
  EXPECT_EQ(v["B256C"], c.colours256);
  EXPECT_EQ(s["mode"], c.colours256 ? "256" : "16");
  // The seven named colours sit side by side, from 193 in 256 colours and from 0 in 16, in the
  // order of the list below.
  const int slot0 = c.colours256 ? 193 : 0;
  const char* slots[] = {"NEGROG", "BLANCOG", "ROJO", "VERDE", "AZUL", "AMARILLO", "NEGRO"};
  for (int k = 0; k < 7; ++k) EXPECT_EQ(v[slots[k]], slot0 + k) << slots[k];
  // The ticker does not use the same slot in both modes: 199 is 193 + 6, the slot of NEGRO, while
  // 5 is that of AMARILLO.
  EXPECT_EQ(v["FraseColor"], c.colours256 ? 199 : 5);
  EXPECT_EQ(s["tick_handler_installed"], true);
  EXPECT_EQ(v["old_isr"], "BIOS");
}

// A switch is the first character of one of the first three arguments, in either case. So "dmb"
// counts as d alone, "/d" counts as nothing, and a d in fourth place is ignored. The last case
// shows that 16 colours are also used, without any switch, when the 256-colour screen cannot be
// opened.
INSTANTIATE_TEST_SUITE_P(
    Args, Switches,
    ::testing::Values(SwitchCase{"none", {}, 1, 1, 1}, SwitchCase{"B_alone", {"B"}, 1, 1, 0},
                      SwitchCase{"all_three", {"d", "M", "b"}, 0, 0, 0},
                      SwitchCase{"letters_together", {"dmb"}, 0, 1, 1},
                      SwitchCase{"slash_prefix", {"/d", "/m"}, 1, 1, 1},
                      SwitchCase{"fourth_ignored", {"x", "y", "z", "d"}, 1, 1, 1},
                      SwitchCase{"graphics_256_fails", {"--fail-graphics=256"}, 1, 1, 0}),
    [](const auto& tc) { return std::string(tc.param.name); });

// Runs the same issue in both modes and compares the palette registers, whose parts go from 0 to
// 63.
TEST(Palette, DacHoldsTheSlotColoursInEitherMode) {
  const auto dir = support::fresh_dir(here()).string();
  const auto file =
      support::write_issue_file(dir, authoring::write_issue(support::fixture_issue({"hola"})));
  ASSERT_EQ(support::run_script(dir, {"key s", "state s.json"}, file).status, 0);
  const auto s256 = support::read_state(dir + "/s.json");
  ASSERT_EQ(support::run_script(dir, {"key s", "state s.json"}, file, {"b"}).status, 0);
  const auto s16 = support::read_state(dir + "/s.json");

  const json want256 = {{10, 10, 10}, {53, 53, 53}, {63, 0, 0}, {10, 58, 10},
                        {0, 0, 63},   {63, 63, 0},  {0, 0, 0}};
  // Not a copy of the other table: the entry for AMARILLO is 63, 63, 0 in 256 colours and 0, 63,
  // 63 here, and the greys differ too.
  const json want16 = {{4, 4, 4},  {62, 62, 62}, {63, 0, 0}, {0, 63, 0},
                       {0, 0, 63}, {0, 63, 63},  {0, 0, 0}};
  for (int k = 0; k < 7; ++k) {
    EXPECT_EQ(s256["dac"][193 + k], want256[k]) << k;
    EXPECT_EQ(s16["dac"][k], want16[k]) << k;
  }
  EXPECT_EQ(s256["dac"][230], json({38, 38, 38}));
  EXPECT_EQ(s256["dac"][255], json({63, 63, 63}));
  EXPECT_EQ(s256["dac"][1], json({53, 11, 53}));
  // The dump gives the size of the block behind this pointer: 4 + 640 x 480 bytes. In 16 colours
  // there is no plasma, so the pointer is null.
  EXPECT_EQ(s256["vars"]["Plasma"], 307204);
  EXPECT_EQ(s16["vars"]["Plasma"], nullptr);
}

// ---- The generator's order of draws ----

class Seeds : public ::testing::TestWithParam<std::uint32_t> {};

// The viewer and the reference model start from the same seed and must agree on each random
// result. That works only while the draws keep their order: one for the flash delay, one for each
// phrase, then the plasma. A draw added or moved in the viewer shifts everything after it.
TEST_P(Seeds, FlashDelayPhraseOrderAndPlasmaAreTheGenerators) {
  const std::uint32_t ticks = GetParam();
  // The seed is the low 16 bits of the tick count: 1234567 gives 54919.
  const std::uint32_t seed = ticks & 0xFFFF;
  const int phrases = 9;
  const auto dir = support::fresh_dir(here()).string();
  const auto file = support::write_issue_file(
      dir, authoring::write_issue(support::fixture_issue({"hola"}, phrases)));
  const auto r = support::run_script(dir, {"key s", "state s.json", "shot s.png"}, file,
                                     {"--bios-ticks=" + std::to_string(ticks)});
  ASSERT_EQ(r.status, 0) << r.err;
  const auto v = support::read_state(dir + "/s.json")["vars"];

  reference::Generator g(seed);
  const int n = g.below(10) + 1;
  // The delay is kept in 16 bits, so from n = 7 on it wraps: 7 x 10920 = 76440 becomes 10904.
  EXPECT_EQ(v["TiempoFlash"], (n * 10920) & 0xFFFF);
  // Skips the one draw already spent on the flash delay.
  const auto order = reference::phrase_order(seed, 1, phrases);
  for (int k = 0; k < phrases; ++k)
    EXPECT_EQ(v["ListaFrases"][k], order[static_cast<std::size_t>(k)]) << k;

  // The title is all 0, so the whole screen is the plasma.
  const auto model = reference::make_plasma(seed, 1 + phrases);
  const auto png = support::read_shot(dir + "/s.png");
  EXPECT_TRUE(png.pixels == model.pixels);
}

// One value is 0 and the other needs more than 16 bits, so the cut to the low half is tested as
// well.
INSTANTIATE_TEST_SUITE_P(BiosTicks, Seeds, ::testing::Values(0u, 1234567u));

// ---- Title picture ----

TEST(Title, ZeroOr240LetsTheBackgroundShow) {
  const auto dir = support::fresh_dir(here()).string();
  // The title is three vertical bars: 0 up to x = 319, 240 up to 479 and 245 from there. The
  // columns 100, 400 and 600 read below fall one in each bar.
  auto issue = support::fixture_issue({"hola"});
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x)
      issue.title[static_cast<std::size_t>(y * 640 + x)] = x < 320 ? 0 : (x < 480 ? 240 : 245);
  const auto file = support::write_issue_file(dir, authoring::write_issue(issue));
  ASSERT_EQ(support::run_script(dir, {"key s", "shot a.png"}, file, {"m", "d"}).status, 0);
  const auto s256 = support::read_shot(dir + "/a.png");
  ASSERT_EQ(support::run_script(dir, {"key s", "shot b.png"}, file, {"m", "d", "b"}).status, 0);
  const auto s16 = support::read_shot(dir + "/b.png");
  // The first row, one near the middle and the last, so that an error in part of the picture's
  // height shows.
  for (int y : {0, 200, 479}) {
    // The title is 0 here, so a value other than 0 must come from the plasma behind it.
    EXPECT_NE(s256.at(100, y), 0);
    EXPECT_EQ(s256.at(400, y), 240);
    EXPECT_EQ(s256.at(600, y), 245);
    // In 16 colours 240 (0xF0) has 0 in its low four bits and the pixel shows 4, the background.
    // 245 (0xF5) shows 5, its low four bits.
    EXPECT_EQ(s16.at(400, y), 4);
    EXPECT_EQ(s16.at(600, y), 5);
  }
}

// ---- The main loop ----

struct KeysCase {
  const char* name;
  int article_lines;
  std::vector<std::string> keys;  // after the disclaimer and the key that leaves the title
  // BVentana is 1 with an article open and 0 in the menu. A renglon_actual of -1 means that
  // neither line value is compared, as in the cases that never open an article.
  int ventana, renglon_actual, renglon_p, cursor;
};
void PrintTo(const KeysCase& c, std::ostream* os) {
  *os << c.name;
}

class MainLoop : public ::testing::TestWithParam<KeysCase> {};

// Plays the keys from the menu and compares where the cursor and the text stand at the end. The
// third article has three lines whatever the case says, so a case can reach a short text by going
// down twice.
TEST_P(MainLoop, KeysMoveAndPage) {
  const auto& c = GetParam();
  const auto dir = support::fresh_dir(here()).string();
  const auto file = support::write_issue_file(
      dir, authoring::write_issue(
               support::fixture_issue({lines(c.article_lines), lines(c.article_lines), lines(3)})));
  std::vector<std::string> script = {"key s", "key space"};
  for (const auto& k : c.keys) script.push_back("key " + k);
  script.push_back("state s.json");
  const auto r = support::run_script(dir, script, file, {"d", "m"});
  ASSERT_EQ(r.status, 0) << r.err;
  const auto v = support::read_state(dir + "/s.json")["vars"];
  EXPECT_EQ(v["BVentana"], c.ventana);
  EXPECT_EQ(v["PosCursor"], c.cursor);
  // Menu rows are 15 pixels apart, starting at 15, so cursor 2 stands at 45.
  EXPECT_EQ(v["UPos"], c.cursor * 15 + 15);
  if (c.renglon_actual >= 0) {
    EXPECT_EQ(v["RenglonActual"], c.renglon_actual);
    EXPECT_EQ(v["RenglonP"], c.renglon_p);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Keys, MainLoop,
    ::testing::Values(
        KeysCase{"menu_down_stops_at_last", 10, {"down", "down", "down", "down"}, 0, -1, 0, 2},
        KeysCase{"menu_up_stops_at_first", 10, {"down", "up", "up"}, 0, -1, 0, 0},
        KeysCase{"menu_ignores_paging_esc_and_others",
                 10,
                 {"pgdn", "pgup", "esc", "x", "left", "f1"},
                 0,
                 -1,
                 0,
                 0},
        KeysCase{"enter_opens_at_line_0", 100, {"down", "enter"}, 1, 0, 41, 1},
        KeysCase{"down_moves_one_line", 100, {"enter", "down", "down", "down"}, 1, 3, 41, 0},
        KeysCase{"up_stops_at_0", 100, {"enter", "down", "up", "up"}, 1, 0, 41, 0},
        KeysCase{"pgdn_by_a_full_window", 100, {"enter", "pgdn", "pgdn"}, 1, 82, 18, 0},
        KeysCase{
            "pgdn_brings_last_line_to_top", 100, {"enter", "pgdn", "pgdn", "pgdn"}, 1, 99, 1, 0},
        KeysCase{"pgdn_stops_at_one_line",
                 100,
                 {"enter", "pgdn", "pgdn", "pgdn", "pgdn", "down"},
                 1,
                 99,
                 1,
                 0},
        KeysCase{"pgup_by_41",
                 100,
                 {"enter", "pgdn", "down", "down", "down", "down", "pgup"},
                 1,
                 4,
                 41,
                 0},
        KeysCase{"pgup_stops_at_0", 100, {"enter", "pgdn", "up", "pgup"}, 1, 0, 41, 0},
        KeysCase{"exactly_41_lines_pages_to_empty", 41, {"enter", "pgdn"}, 1, 41, 1, 0},
        KeysCase{"then_up_brings_last_line_back", 41, {"enter", "pgdn", "up"}, 1, 40, 1, 0},
        KeysCase{"short_article_does_not_page",
                 3,
                 {"down", "down", "enter", "pgdn", "down"},
                 1,
                 2,
                 1,
                 2},
        KeysCase{"enter_in_article_does_nothing", 100, {"enter", "down", "enter"}, 1, 1, 41, 0},
        KeysCase{"esc_keeps_the_cursor", 100, {"down", "enter", "pgdn", "esc"}, 0, 41, 41, 1},
        KeysCase{"reopen_starts_at_0", 100, {"enter", "pgdn", "esc", "enter"}, 1, 0, 41, 0},
        KeysCase{"f_in_article_does_nothing", 100, {"enter", "f", "down"}, 1, 1, 41, 0}),
    [](const auto& tc) { return std::string(tc.param.name); });

// The state is read after each press, because a single look at the end could not tell one flip
// from three. The small and the capital letter do the same.
TEST(MainLoopPage, PFlipsTheVisualPage) {
  const auto dir = support::fresh_dir(here()).string();
  const auto file =
      support::write_issue_file(dir, authoring::write_issue(support::fixture_issue({"hola"})));
  const auto r = support::run_script(dir,
                                     {"key s", "key space", "key p", "state 1.json", "key p",
                                      "state 2.json", "shot 2.png", "key P", "state 3.json"},
                                     file, {"d", "m"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(support::read_state(dir + "/1.json")["visual_page"], 0);
  EXPECT_EQ(support::read_state(dir + "/2.json")["visual_page"], 1);
  EXPECT_EQ(support::read_state(dir + "/3.json")["visual_page"], 0);
  // Page 0 is on the screen at this moment, yet the variable holds 1, so it must not be read as
  // the number of the page being shown.
  EXPECT_EQ(support::read_state(dir + "/3.json")["vars"]["PaginaVisual"], 1);
  const auto blank = support::read_shot(dir + "/2.png");
  // The menu is drawn on page 0, so page 1 is still blank when it is brought up here.
  EXPECT_TRUE(std::all_of(blank.pixels.begin(), blank.pixels.end(), [](auto v) { return v == 0; }));
}

// F10 must end the viewer from the menu and from an open article alike. No switches are passed, so
// digital sound and music are on when it closes.
TEST(Leaving, F10ClosesAndSaysGoodbye) {
  for (const char* where : {"menu", "article"}) {
    // The place is added to the name because both rounds belong to one test and would otherwise
    // get the same directory name.
    const auto dir = support::fresh_dir(here() + where).string();
    const auto file =
        support::write_issue_file(dir, authoring::write_issue(support::fixture_issue({lines(50)})));
    std::vector<std::string> script = {"key s", "key space"};
    if (std::string(where) == "article") script.push_back("key enter");
    script.push_back("key f10");
    script.push_back("key x");  // never read: the viewer has ended
    const auto r = support::run_script(dir, script, file);
    EXPECT_EQ(r.status, 0) << where << r.err;
    EXPECT_NE(r.out.find("El staff de QUIRVAN\n"), std::string::npos) << where;
    EXPECT_NE(r.out.find("QUIRVAN"), std::string::npos);
  }
}

// ---- Counts and texts outside the format ----

TEST(Limits, CountsAboveTheFormatAreCut) {
  const auto dir = support::fresh_dir(here()).string();
  // Two sections more than the 128 allowed and 44 phrases more than the 256 allowed.
  auto issue = support::fixture_issue(std::vector<std::string>(130, "x"), 300);
  const auto file = support::write_issue_file(dir, authoring::write_issue(issue));
  std::vector<std::string> script = {"key s", "key space"};
  // More presses than there are sections, so the cursor must stop at the last one kept, 127, and
  // not at one that was cut.
  for (int k = 0; k < 140; ++k) script.push_back("key down");
  script.push_back("state s.json");
  ASSERT_EQ(support::run_script(dir, script, file, {"d", "m"}).status, 0);
  const auto v = support::read_state(dir + "/s.json")["vars"];
  EXPECT_EQ(v["indice"]["CantidadSeccion"], 128);
  EXPECT_EQ(v["indice"]["Secciones"].size(), 128u);
  EXPECT_EQ(v["PosCursor"], 127);
  EXPECT_EQ(v["indice"]["NumFrases"], 256);
  // The order is random, so it is sorted first. Finding k at each place k then proves that each
  // phrase from 0 to 255 appears exactly once.
  std::vector<int> order = v["ListaFrases"];
  std::sort(order.begin(), order.end());
  for (int k = 0; k < 256; ++k) ASSERT_EQ(order[static_cast<std::size_t>(k)], k);
}

// Two texts without their closing 0: a caption of 70 characters and an article whose stored length
// ends before its terminator. The viewer must stop by the field's size and by the length.
TEST(Limits, CaptionWithoutZeroAndArticleWithoutTerminator) {
  const auto dir = support::fresh_dir(here()).string();
  auto issue = support::fixture_issue({"abcdefghijklmnopqrstuvwxyz"});
  issue.sections[0].caption = std::string(70, 'Q');
  authoring::Layout layout;
  auto bytes = authoring::write_issue(issue, &layout);
  // The length stands four bytes into a section's record. 11 of the 26 letters remain.
  put32(bytes, layout.sections + 4, 11);  // cut the text before its 0, at an odd length
  const auto file = support::write_issue_file(dir, bytes);
  ASSERT_EQ(support::run_script(
                dir, {"key s", "key space", "state menu.json", "key enter", "state a.json"}, file,
                {"d", "m"})
                .status,
            0);
  EXPECT_EQ(support::read_state(dir + "/menu.json")["vars"]["indice"]["Secciones"][0]["Titulo"],
            std::string(70, 'Q'));
  const auto v = support::read_state(dir + "/a.json")["vars"];
  EXPECT_EQ(v["Texto"], 15);  // largo + 4
  EXPECT_EQ(v["RenglonP"], 1);
  EXPECT_EQ(v["VentanaInfo"][0], 10);  // five words; the odd last byte is never read
}

// Opens the long article first and then the cut one, so that the second is read into a buffer that
// already held all 26 letters. A reader that looked for the 0 would run on into them.
TEST(Limits, ShorterArticleAfterALongerOneEndsAtItsOwnBytes) {
  // The buffer shrinks in place: what the longer text left behind must not show.
  const auto dir = support::fresh_dir(here()).string();
  auto issue = support::fixture_issue({"abcdefghijklmnopqrstuvwxyz", "abcdefghijklmnopqrstuvwxyz"});
  authoring::Layout layout;
  auto bytes = authoring::write_issue(issue, &layout);
  // Records are 80 bytes long, so this is the length field of the second section.
  put32(bytes, layout.sections + 80 + 4, 11);  // the second text loses its 0
  const auto file = support::write_issue_file(dir, bytes);
  ASSERT_EQ(support::run_script(dir,
                                {"key s", "key space", "key enter", "key esc", "key down",
                                 "key enter", "state a.json"},
                                file, {"d", "m"})
                .status,
            0);
  const auto v = support::read_state(dir + "/a.json")["vars"];
  EXPECT_EQ(v["Texto"], 15);
  // Five whole words of two bytes fit into 11, so the line ends after 10 bytes, as it does when
  // the short text is opened first.
  EXPECT_EQ(v["VentanaInfo"][0], 10);
  EXPECT_EQ(v["VentanaInfo"][41], 1);
}

// ---- The state dump ----

TEST(StateDump, NamesEveryVariableInItsOwnForm) {
  // Takes the dump from the menu with sound and music off, and compares the name and kind of each
  // variable with a table, then some values whose form matters.
  const auto dir = support::fresh_dir(here()).string();
  auto issue = support::fixture_issue({"hola", "chau"});
  issue.sections[1].caption = "Programaci\xA2n";
  issue.sections[1].music_file = -1;  // widths and signs as the record holds them
  issue.sections[1].sequence = -7;
  authoring::Layout layout;
  const auto file = support::write_issue_file(dir, authoring::write_issue(issue, &layout));
  ASSERT_EQ(
      support::run_script(dir, {"key s", "key space", "state s.json"}, file, {"d", "m"}).status, 0);
  const auto v = support::read_state(dir + "/s.json")["vars"];

  // name, and the JSON it must be: a number, or an array or a string of that size
  enum Kind { number, array, string, object, null };
  struct Want {
    const char* name;
    Kind kind;
    // Entries for an array, members for an object. It is not compared for the other kinds, so
    // those leave it at 0.
    std::size_t size = 0;
  };
  // Texto is null because no article has been opened, and Midi because music is off. The image
  // buffers take a 4-byte header and a byte per pixel: FondoFrase is 4 + 640 x 12 = 7684 for the
  // ticker's strip, and FondoCursor is 4 + 10 x 10 = 104.
  const Want wants[] = {
      {"NEGROG", number},
      {"BLANCOG", number},
      {"ROJO", number},
      {"VERDE", number},
      {"AZUL", number},
      {"AMARILLO", number},
      {"NEGRO", number},
      {"B256C", number},
      {"BMidi", number},
      {"BDigi", number},
      {"PaginaVisual", number},
      {"Datos", number},
      {"indice", object, 17},
      {"ListaFrases", array, 256},
      {"FraseArray", string},
      {"Frase", number},
      {"FraseActual", number},
      {"FrasePos", number},
      {"FraseY", number},
      {"FraseColor", number},
      {"FondoFrase", array, 7684},
      {"BFrase", number},
      {"PoneFrase", number},
      {"CargaFrase", number},
      {"TiempoFrase", number},
      {"TiempoFlash", number},
      {"FlashConteo", number},
      {"BFlash", number},
      {"DigiSnd", object, 4},
      {"SNDPlay", number},
      {"SNDTiempo", number},
      {"FreeSND", number},
      {"SNDEstado", number},
      {"Midi", null},
      {"A_MIDI", number},
      {"S_MIDI", number},
      {"p", array, 256},
      {"pbk", array, 256},
      {"direction", number},
      {"Plasma", number},
      {"VentanaInfo", array, 42},
      {"FondoCursor", array, 104},
      {"UPos", number},
      {"BNOTemporal", number},
      {"PosCursor", number},
      {"BVentana", number},
      {"Texto", null},
      {"RenglonActual", number},
      {"RenglonP", number},
      {"old_isr", string},
  };
  // With equal counts and each listed name found below, the dump can have no variable that the
  // table lacks. A variable added to the dump needs a row here.
  EXPECT_EQ(v.size(), std::size(wants));
  for (const auto& w : wants) {
    // Stops the test when a name is missing, since reading an absent key from a constant JSON
    // object is undefined.
    ASSERT_TRUE(v.contains(w.name)) << w.name;
    const auto& j = v[w.name];
    switch (w.kind) {
      case number:
        // A number with a fraction part, or one written as text, does not pass.
        EXPECT_TRUE(j.is_number_integer()) << w.name;
        break;
      case array:
        EXPECT_TRUE(j.is_array() && j.size() == w.size) << w.name;
        break;
      case string:
        EXPECT_TRUE(j.is_string()) << w.name;
        break;
      case object:
        EXPECT_TRUE(j.is_object() && j.size() == w.size) << w.name;
        break;
      case null:
        EXPECT_TRUE(j.is_null()) << w.name;
        break;
    }
  }
  EXPECT_EQ(v["p"][1], json({{"r", 53}, {"g", 11}, {"b", 53}}));
  EXPECT_EQ(v["FondoCursor"][0], 9);  // a 10 x 10 image: width - 1 first
  EXPECT_EQ(v["A_MIDI"], 1);
  EXPECT_EQ(v["S_MIDI"], 1);

  const auto& secciones = v["indice"]["Secciones"];
  ASSERT_EQ(secciones.size(), 2u);
  // "chau" and its 0 take five bytes, padded to 6. The two music fields must come back negative,
  // so they are read as signed, and the 0xA2 of the caption becomes the UTF-8 bytes C3 B3.
  EXPECT_EQ(secciones[1], json({{"offset", layout.articles[1]},
                                {"largo", 6},  // the writer pads the text to whole words
                                {"Arch_MIDI", -1},
                                {"Seq_MIDI", -7},
                                {"Titulo", "Programaci\xC3\xB3n"}}));
  // The table is dumped at its full size, although this issue has far fewer phrases.
  EXPECT_EQ(v["indice"]["FOffsets"].size(), 256u);
  EXPECT_EQ(v["indice"]["FOffsets"][2], layout.phrases[2]);
}

// ---- What the reader sees ----

TEST(Screens, MenuAndArticleLookRightInBothModes) {
  // A byte 0xFE, a C and three digits change the text colour. The literals are split after \xFE
  // because C and the digits are also hexadecimal digits and would be taken into the escape. The
  // numbers are the slots of the 256-colour mode: 195 is red (193 + 2), 197 blue and 193 grey. The
  // same article is used in 16 colours, where red is expected in slot 2.
  const std::string article =
      "\tBienvenidos al primer n\xA3mero de QUIRVAN\n\nTexto com\xA3n en negro gris.\n"
      "\xFE"
      "C195Un rengl\xA2n rojo\n\xFE"
      "C197Y uno azul\n\xFE"
      "C193De vuelta al gris.";
  for (const char* mode : {"256", "16"}) {
    const auto dir = support::fresh_dir(here() + mode).string();
    const auto file = support::write_issue_file(
        dir, authoring::write_issue(support::fixture_issue({article, lines(60), lines(3)})));
    std::vector<std::string> args = {"d", "m"};
    if (std::string(mode) == "16") args.push_back("b");
    // The cursor is moved down for the picture of the menu and back up, so that Enter opens the
    // first article, the one with the colours.
    const auto r = support::run_script(dir,
                                       {"key s", "key space", "key down", "shot menu.png", "key up",
                                        "key enter", "shot article.png"},
                                       file, args);
    ASSERT_EQ(r.status, 0) << r.err;
    // Makes the checks below the same for both modes, as the slots differ only by their first
    // number.
    const int base = std::string(mode) == "256" ? 193 : 0;
    const int negrog = base, blancog = base + 1, negro = base + 6;
    const auto menu = support::read_shot(dir + "/menu.png");
    // Captions: white on top of a blue and a dark fringe, in the first rows.
    int white = 0, blue = 0, dark = 0;
    for (int y = 5; y < 60; ++y)
      for (int x = 25; x < 300; ++x) {
        // Pixels are counted over an area rather than compared one by one, so the exact shape of
        // the letters is free while their three colours must all be there in quantity.
        white += menu.at(x, y) == blancog;
        blue += menu.at(x, y) == base + 4;
        dark += menu.at(x, y) == negrog;
      }
    EXPECT_GT(white, 50) << mode;
    EXPECT_GT(blue, 20) << mode;
    EXPECT_GT(dark, 20) << mode;
    const auto page = support::read_shot(dir + "/article.png");
    // Two opposite corners of the article's frame are dark, and a point inside it, near the lower
    // right, has the light colour of the page.
    EXPECT_EQ(page.at(22, 48), negro);
    EXPECT_EQ(page.at(617, 459), negro);
    EXPECT_EQ(page.at(600, 440), blancog);
    int red = 0;
    // The red line is the fourth of the article, after the heading, an empty line and a grey one,
    // and these eight rows are where it is drawn.
    for (int y = 80; y < 88; ++y)
      for (int x = 24; x < 200; ++x) red += page.at(x, y) == base + 2;
    EXPECT_GT(red, 20) << mode;
  }
}

}  // namespace
