// The ticker and the flash as the headless runner shows them.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/support/viewer.h"

namespace {

using nlohmann::json;

constexpr int kWidth = 640;

// The opening sound's tick: the handler's installation, the first driver call.
long long install_tick(const support::HeadlessRun& r) {
  return r.tick_of("call=");
}

// Pixels of `colour` in rows y0..y1.
int count_in_rows(const std::vector<std::uint8_t>& shot, int y0, int y1, int colour) {
  int n = 0;
  for (int y = y0; y <= y1; ++y) {
    for (int x = 0; x < kWidth; ++x) n += shot[static_cast<std::size_t>(y * kWidth + x)] == colour;
  }
  return n;
}

bool same_rows(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b, int y0,
               int y1) {
  for (int i = y0 * kWidth; i < (y1 + 1) * kWidth; ++i) {
    if (a[static_cast<std::size_t>(i)] != b[static_cast<std::size_t>(i)]) return false;
  }
  return true;
}

TEST(TickerE2E, PhrasesComeEvery851CountedTicksAndScrollAcrossTheirStrip) {
  const support::HeadlessRun r = support::run_headless(support::fixture_issue(),
                                                       "key s\nkey space\nstate start.json\n"
                                                       "ticks 850\nstate t850.json\n"
                                                       "ticks 1\nstate t851.json\nshot t851.png\n"
                                                       "ticks 100\nstate t951.json\nshot t951.png\n"
                                                       "ticks 122\nstate t1073.json\n"
                                                       "ticks 1\nstate t1074.json\nshot t1074.png\n"
                                                       "ticks 850\nstate t1924.json\n"
                                                       "ticks 1\nstate t1925.json\n");
  ASSERT_EQ(r.status, 0);
  const long long t0 = install_tick(r);
  const json start = r.state("start.json");
  ASSERT_EQ(start["tick"].get<long long>(), t0);

  const json t850 = r.state("t850.json")["vars"];
  EXPECT_EQ(t850["BFrase"], 0);
  EXPECT_EQ(t850["TiempoFrase"], 850);

  const json t851 = r.state("t851.json")["vars"];
  EXPECT_EQ(t851["BFrase"], 1);
  EXPECT_EQ(t851["FrasePos"], 639);
  EXPECT_EQ(t851["TiempoFrase"], 0);
  const int y = t851["FraseY"];
  ASSERT_TRUE(y == 4 || y == 467) << y;
  const std::string first = t851["FraseArray"];
  const auto& order = start["vars"]["ListaFrases"];
  EXPECT_EQ(first, order[0] == 0 ? "HOLA" : "CHAU");

  // 100 steps of 3 pixels: "HOLA" spans x 339 to 370 in its strip, in NEGRO.
  const json t951 = r.state("t951.json")["vars"];
  EXPECT_EQ(t951["FrasePos"], 339);
  const auto before = r.shot("t851.png");
  const auto during = r.shot("t951.png");
  const auto after = r.shot("t1074.png");
  ASSERT_EQ(before.size(), 640u * 480u);
  ASSERT_EQ(during.size(), before.size());
  const int other = y == 4 ? 467 : 4;
  EXPECT_GT(count_in_rows(during, y, y + 7, 199), 20);
  EXPECT_EQ(count_in_rows(during, other, other + 7, 199),
            count_in_rows(before, other, other + 7, 199));
  for (int yy = y - 1; yy <= y + 10; ++yy) {
    for (int x = 0; x < kWidth; ++x) {
      const auto i = static_cast<std::size_t>(yy * kWidth + x);
      const bool in_text = x >= 339 && x < 339 + 32 && yy >= y && yy < y + 8;
      if (!in_text || during[i] != 199) {
        ASSERT_EQ(during[i], before[i]) << "strip pixel " << x << "," << yy;
      }
    }
  }

  // 213 steps to the left edge, then three per character: 223 steps for four.
  EXPECT_EQ(r.state("t1073.json")["vars"]["BFrase"], 1);
  const json t1074 = r.state("t1074.json")["vars"];
  EXPECT_EQ(t1074["BFrase"], 0);
  EXPECT_EQ(t1074["Frase"], 0);
  EXPECT_TRUE(same_rows(after, before, y - 1, y + 10));

  EXPECT_EQ(r.state("t1924.json")["vars"]["BFrase"], 0);
  const json t1925 = r.state("t1925.json")["vars"];
  EXPECT_EQ(t1925["BFrase"], 1);
  EXPECT_EQ(t1925["FraseArray"], first == "HOLA" ? "CHAU" : "HOLA");
  EXPECT_EQ(t1925["FraseActual"], 2);
}

TEST(TickerE2E, TheStripIsTheGeneratorsDrawForAGivenBiosTickCount) {
  const std::string script = "key s\nkey space\nticks 851\nstate s.json\n";
  bool top = false, bottom = false;
  for (const char* bios :
       {"--bios-ticks=0", "--bios-ticks=1", "--bios-ticks=2", "--bios-ticks=3"}) {
    const support::HeadlessRun a =
        support::run_headless(support::fixture_issue(), script, {bios, "M", "D"});
    const support::HeadlessRun b =
        support::run_headless(support::fixture_issue(), script, {bios, "M", "D"});
    ASSERT_EQ(a.status, 0);
    const int y = a.state("s.json")["vars"]["FraseY"];
    EXPECT_EQ(y, b.state("s.json")["vars"]["FraseY"].get<int>()) << bios;
    top |= y == 4;
    bottom |= y == 467;
  }
  EXPECT_TRUE(top && bottom) << "the same strip for every seed";
}

TEST(TickerE2E, AnIssueWithoutPhrasesKeepsTheTickerIdle) {
  auto issue = support::fixture_issue();
  issue.phrases.clear();
  const support::HeadlessRun r =
      support::run_headless(issue, "key s\nkey space\nticks 2000\nstate s.json\nkey f10\n");
  ASSERT_EQ(r.status, 0);
  const json v = r.state("s.json")["vars"];
  EXPECT_EQ(v["BFrase"], 0);
  EXPECT_EQ(v["CargaFrase"], 0);
}

struct OverArticleCase {
  const char* mode;
  std::vector<std::string> switches;
  int ticker;  // FraseColor: NEGRO, or AMARILLO in 16 colours
};
void PrintTo(const OverArticleCase& c, std::ostream* os) {
  *os << c.mode;
}

class OverArticleTest : public ::testing::TestWithParam<OverArticleCase> {};

// A phrase loaded over the menu scrolls on over the article that opens meanwhile,
// in the mode's ticker colour; the strip it puts back is still the menu's, so
// the captions stay in rows 3 to 14 and cover the top of the section title.
TEST_P(OverArticleTest, APhraseScrollsOnOverAnOpenArticle) {
  const support::HeadlessRun r =
      support::run_headless(support::fixture_issue(),
                            "key s\nkey space\nticks 851\nshot menu.png\nkey enter\n"
                            "ticks 100\nstate a.json\nshot a.png\n",
                            GetParam().switches);
  ASSERT_EQ(r.status, 0);
  const json v = r.state("a.json")["vars"];
  ASSERT_EQ(v["BVentana"], 1);
  EXPECT_EQ(v["BFrase"], 1);
  EXPECT_EQ(v["FrasePos"], 339);
  EXPECT_EQ(v["FraseColor"], GetParam().ticker);
  const int y = v["FraseY"];
  ASSERT_EQ(y, 4) << "this tick count draws the top strip, over the captions and the title";
  const auto menu = r.shot("menu.png");
  const auto shown = r.shot("a.png");
  int ink = 0;
  for (int yy = y - 1; yy <= y + 10; ++yy) {
    for (int x = 0; x < kWidth; ++x) {
      const auto i = static_cast<std::size_t>(yy * kWidth + x);
      const bool in_text = x >= 339 && x < 339 + 32 && yy >= y && yy < y + 8;
      if (in_text && shown[i] == GetParam().ticker) {
        ++ink;
      } else {
        ASSERT_EQ(shown[i], menu[i]) << "strip pixel " << x << "," << yy;
      }
    }
  }
  EXPECT_GT(ink, 20);
}

INSTANTIATE_TEST_SUITE_P(TickerE2E, OverArticleTest,
                         ::testing::Values(OverArticleCase{"256", {"--bios-ticks=1"}, 199},
                                           OverArticleCase{"16", {"--bios-ticks=1", "B"}, 5}),
                         [](const auto& c) { return std::string("mode") + c.param.mode; });

// In 16 colours ring entry 30 keeps its low four bits: the title's shadow is 14.
TEST(TitleE2E, SixteenColourShadowIsColourFourteen) {
  const support::HeadlessRun r = support::run_headless(
      support::fixture_issue(), "key s\nkey space\nkey enter\nshot a.png\n", {"B"});
  ASSERT_EQ(r.status, 0);
  const auto shown = r.shot("a.png");
  int shadow = 0;
  for (int y = 15; y < 48; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const int v = shown[static_cast<std::size_t>(y * kWidth + x)];
      shadow += v == 14;
      ASSERT_TRUE(v == 14 || v == 0 || v == 4 || v == 6) << x << "," << y << ": " << v;
    }
  }
  EXPECT_GT(shadow, 20);
}

// The ring of p (entries 1 to 192) is a turn of `before`'s; the rest is identical.
::testing::AssertionResult is_rotation(const json& before, const json& after) {
  for (int i : {0, 193, 199, 200, 255}) {
    if (before[i] != after[i]) return ::testing::AssertionFailure() << "entry " << i << " changed";
  }
  for (int shift = 0; shift < 192; ++shift) {
    bool match = true;
    for (int i = 0; i < 192 && match; ++i) match = after[1 + i] == before[1 + (i + shift) % 192];
    if (match) return ::testing::AssertionSuccess() << "turned by " << shift;
  }
  return ::testing::AssertionFailure() << "the ring is not a turn of the one before";
}

TEST(FlashE2E, FlashInTheMenuPutsThePaletteBackAndPlaysItsSound) {
  const support::HeadlessRun r =
      support::run_headless(support::fixture_issue(),
                            "key s\nkey space\nticks 120\nstate before.json\n"
                            "key f\nstate after.json\nkey f10\n");
  ASSERT_EQ(r.status, 0);
  const json before = r.state("before.json");
  const json after = r.state("after.json");
  EXPECT_TRUE(is_rotation(before["vars"]["p"], after["vars"]["p"]));
  for (int i = 0; i < 256; ++i) {
    const auto& e = after["vars"]["p"][i];
    const auto& d = after["dac"][i];
    ASSERT_EQ(d[0], e["r"].get<int>() & 63) << i;
    ASSERT_EQ(d[1], e["g"].get<int>() & 63) << i;
    ASSERT_EQ(d[2], e["b"].get<int>() & 63) << i;
  }
  // Twenty waits of 50 ms: about 18 ticks of virtual time.
  const long long took = after["tick"].get<long long>() - before["tick"].get<long long>();
  EXPECT_GE(took, 18);
  EXPECT_LE(took, 20);
  EXPECT_EQ(after["vars"]["BFlash"], 0);
  EXPECT_EQ(after["vars"]["SNDPlay"], 1);
  const std::size_t f = r.index_of("key=66");
  ASSERT_LT(f, r.trace.size());
  EXPECT_LT(r.index_of(support::play(support::kFlash), f), r.trace.size());
}

struct NoFlashCase {
  const char* name;
  std::string script;  // ends where F is pressed
};

void PrintTo(const NoFlashCase& c, std::ostream* os) {
  *os << support::case_name(c.name);
}

const NoFlashCase kNoFlash[] = {
    {"while the opening sound plays", "key s\nkey space\nticks 10\n"},
    {"in an article", "key s\nkey space\nticks 120\nkey enter\nticks 60\n"},
};

class NoFlashTest : public ::testing::TestWithParam<NoFlashCase> {};

TEST_P(NoFlashTest, FDoesNothing) {
  const support::HeadlessRun r = support::run_headless(
      support::fixture_issue(), GetParam().script + "state before.json\nkey f\nstate after.json\n");
  ASSERT_EQ(r.status, 0);
  const json before = r.state("before.json");
  const json after = r.state("after.json");
  EXPECT_EQ(after["tick"], before["tick"]);
  EXPECT_EQ(after["vars"]["p"], before["vars"]["p"]);
  const std::size_t f = r.index_of("key=66");
  ASSERT_LT(f, r.trace.size());
  EXPECT_EQ(r.index_of(support::play(support::kFlash), f), r.trace.size());
}

INSTANTIATE_TEST_SUITE_P(FlashE2E, NoFlashTest, ::testing::ValuesIn(kNoFlash),
                         [](const auto& c) { return support::case_name(c.param.name); });

TEST(FlashE2E, SixteenColourFlashSetsTheSlotsAgainAndLeavesTheRestWhite) {
  const support::HeadlessRun r = support::run_headless(
      support::fixture_issue(),
      "key s\nkey space\nticks 120\nstate before.json\nkey f\nstate after.json\n", {"B"});
  ASSERT_EQ(r.status, 0);
  const json before = r.state("before.json");
  const json after = r.state("after.json");
  ASSERT_EQ(after["mode"], "16");
  for (int i = 0; i <= 6; ++i) EXPECT_EQ(after["dac"][i], before["dac"][i]) << i;
  for (int i = 7; i <= 15; ++i) EXPECT_EQ(after["dac"][i], json({63, 63, 63})) << i;
  const long long took = after["tick"].get<long long>() - before["tick"].get<long long>();
  EXPECT_GE(took, 3);
  EXPECT_LE(took, 5);
}

// The automatic flash: its sound is the flash sound played with no F pressed.
long long auto_flash_tick(const support::HeadlessRun& r) {
  return r.tick_of(support::play(support::kFlash));
}

TEST(FlashE2E, TheAutomaticFlashComesOnceAfterTheDrawnDelay) {
  // A first run tells the delay for this BIOS tick count; the run then lasts
  // past twice the delay, where a counter that went on would flash again.
  const support::HeadlessRun probe =
      support::run_headless(support::fixture_issue(), "key s\nkey space\nstate s.json\n");
  ASSERT_EQ(probe.status, 0);
  const long long probed = probe.state("s.json")["vars"]["TiempoFlash"];
  const support::HeadlessRun r = support::run_headless(
      support::fixture_issue(), "key s\nkey space\nstate start.json\nticks " +
                                    std::to_string(2 * probed + 200) + "\nstate end.json\n");
  ASSERT_EQ(r.status, 0);
  const long long t0 = install_tick(r);
  const long long delay = r.state("start.json")["vars"]["TiempoFlash"];
  const long long at = auto_flash_tick(r);
  ASSERT_GE(at, 0) << "no automatic flash";
  // Requested on the counted tick that passes the delay, then a second of strobe.
  EXPECT_GE(at, t0 + delay + 1);
  EXPECT_LE(at, t0 + delay + 1 + 19);
  const json end = r.state("end.json")["vars"];
  EXPECT_EQ(end["BFlash"], 2);
  int flashes = 0;
  for (const auto& line : r.trace) flashes += line.what.rfind("call=0688 len=5000", 0) == 0;
  EXPECT_EQ(flashes, 1);
}

TEST(FlashE2E, TheAutomaticFlashWaitsForTheMenuAndForSilence) {
  // A first run tells the delay for this BIOS tick count.
  const support::HeadlessRun probe =
      support::run_headless(support::fixture_issue(), "key s\nkey space\nstate s.json\n");
  ASSERT_EQ(probe.status, 0);
  const long long delay = probe.state("s.json")["vars"]["TiempoFlash"];

  // Open an article 100 ticks before it is due; leave it 200 ticks after.
  const std::string script = "key s\nkey space\nticks " + std::to_string(delay - 100) +
                             "\nkey enter\nticks 300\nstate waiting.json\nkey esc\nticks 100\n"
                             "state end.json\n";
  const support::HeadlessRun r = support::run_headless(support::fixture_issue(), script);
  ASSERT_EQ(r.status, 0);
  EXPECT_EQ(r.state("waiting.json")["vars"]["BFlash"], 1);
  EXPECT_EQ(r.state("end.json")["vars"]["BFlash"], 2);

  // Esc plays the exit sound (36 ticks); the flash waits for it to expire, then
  // its sound starts and is released in the same pass, as the expiry asked.
  const long long esc = r.tick_of("key=1B");
  const std::size_t flash = r.index_of(support::play(support::kFlash));
  ASSERT_LT(flash, r.trace.size());
  EXPECT_GE(static_cast<long long>(r.trace[flash].tick), esc + 36);
  EXPECT_LE(static_cast<long long>(r.trace[flash].tick), esc + 36 + 19);
  ASSERT_LT(flash + 1, r.trace.size());
  EXPECT_EQ(r.trace[flash + 1].what, "call=068F");
  EXPECT_EQ(r.trace[flash + 1].tick, r.trace[flash].tick);
}

TEST(FlashE2E, AKeyThatClearsTheLastConditionFlashesAtOnce) {
  // Without digital sound Esc plays nothing to wait for: back in the menu the
  // next idle pass, straight after the key, finds the flash due.
  const support::HeadlessRun probe =
      support::run_headless(support::fixture_issue(), "key s\nkey space\nstate s.json\n", {"D"});
  ASSERT_EQ(probe.status, 0);
  const long long delay = probe.state("s.json")["vars"]["TiempoFlash"];
  const std::string script = "key s\nkey space\nticks " + std::to_string(delay - 100) +
                             "\nkey enter\nticks 300\nstate waiting.json\nkey esc\n"
                             "state after.json\n";
  const support::HeadlessRun r = support::run_headless(support::fixture_issue(), script, {"D"});
  ASSERT_EQ(r.status, 0);
  EXPECT_EQ(r.state("waiting.json")["vars"]["BFlash"], 1);
  // The state is taken at the first wait after Esc: a wait before the flash would find it still
  // due.
  EXPECT_EQ(r.state("after.json")["vars"]["BFlash"], 2) << "the flash waited for another tick";
}

}  // namespace
