// The window shows a frame at most once per display refresh, even while the
// 16-colour flash changes the colours every 10 ms, and shows what is drawn
// between two waits. Runs the viewer in a virtual X server and logs the
// frames it presents; skipped when the machine has no Xvfb or xdotool.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/viewer.h"

namespace {

namespace fs = std::filesystem;

struct Frame {
  long long time = 0;          // microseconds
  long top = -1, bottom = -1;  // pixels not black in each half; -1: not known
  long long drawn = -1;        // pixels drawn for the frame
  long scaled = -1;            // surfaces SDL scaled for it
};

// The frames logged; a line of one word (written by the test's script) starts
// a new stretch, and `stretches` gets how many frames each one held.
std::vector<Frame> read_frames(const fs::path& log, std::vector<int>* stretches = nullptr) {
  std::vector<Frame> frames;
  std::ifstream in(log);
  if (stretches != nullptr) stretches->assign(1, 0);
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    Frame f;
    if (fields >> f.time >> f.top >> f.bottom >> f.drawn >> f.scaled) {
      frames.push_back(f);
      if (stretches != nullptr) ++stretches->back();
    } else if (stretches != nullptr) {
      stretches->push_back(0);
    }
  }
  return frames;
}

// The start of a run's script, in `dir`: the viewer's keys come from a pipe
// that the script holds open until it ends (a closed one is the end of input),
// and `until_logged AWK...` waits, 20 s at most, for the awk program to exit 0
// on the log, so that a slow machine is waited for and a fast one is not.
std::string script_start(const fs::path& dir, const fs::path& log) {
  return "cd '" + dir.string() + "' || exit 3\n" +
         "mkfifo keys || exit 3\n"
         "until_logged() {\n"
         "  i=0\n"
         "  while [ $i -lt 200 ] && ! awk \"$@\" '" +
         log.string() +
         "' 2>/dev/null; do\n"
         "    sleep 0.1; i=$((i + 1))\n"
         "  done\n"
         "}\n";
}

// Runs the script under a virtual X server of its own: its exit status, or -1.
int run_in_xvfb(const fs::path& script, const std::string& screen = "1024x768x24") {
  const std::string command =
      "'" XVFB_RUN "' -a -s '-screen 0 " + screen + "' sh '" + script.string() + "'";
  const int raw = std::system(command.c_str());
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

// After the viewer's line: the pipe opened, and S answers the disclaimer.
constexpr const char* kAnswerTheDisclaimer = "viewer=$!\nexec 3> keys\nprintf S >&3\n";

// The viewer started in the background in `dir` with `args`, its frames
// logged, none of the user's settings; `environment` sets more variables,
// `more_preloaded` loads more libraries (each after a ":").
std::string viewer_line(const fs::path& dir, const fs::path& log, const std::string& args,
                        const std::string& input = "keys", const std::string& environment = "",
                        const std::string& more_preloaded = "") {
  return "SDL_AUDIODRIVER=dummy " + environment + " LD_PRELOAD='" PRESENT_COUNTER + more_preloaded +
         "' QUIRVAN_PRESENT_LOG='" + log.string() + "' XDG_CONFIG_HOME='" +
         (dir / "config").string() + "' XDG_STATE_HOME='" + (dir / "state").string() + "' '" +
         support::viewer_binary() + "' " + args + " < " + input + " > out 2> err &\n";
}

// Once the window shows: a key leaves the title for the menu.
constexpr const char* kLeaveTheTitle = "window=$(timeout 20 '" XDOTOOL
                                       "' search --sync --name '^QUIRVAN$' | head -n 1) || exit 4\n"
                                       "sleep 1; '" XDOTOOL "' key --window \"$window\" a\n";

TEST(WindowPresent, AtMostOncePerRefreshDuringTheSixteenColourFlash) {
  if (std::string(XVFB_RUN).empty() || std::string(XDOTOOL).empty())
    GTEST_SKIP() << "needs xvfb-run and xdotool";
  // F flashes only in silence: sounds short enough to be over by then.
  authoring::Issue issue = support::fixture_issue();
  const authoring::Bytes blip(200, 0x80);
  issue.sounds = {blip, blip, blip, blip, blip};
  const fs::path dir = support::fresh_dir("window_present");
  support::write_issue_file(dir, authoring::write_issue(issue));
  const fs::path log = dir / "presents.txt";
  const fs::path script = dir / "run.sh";
  // S answers the disclaimer from the pipe; a key leaves the title, F flashes.
  std::ofstream(script) << script_start(dir, log) << viewer_line(dir, log, "--console=terminal B")
                        << kAnswerTheDisclaimer << kLeaveTheTitle << "sleep 1; : > '"
                        << log.string() << "'\n"
                        << "'" << XDOTOOL
                        << "' key --window \"$window\" f\n"
                        // The flash's first frames, then a second for the rest.
                        << "until_logged 'NF == 5 {n++} END {exit n < 3}'\n"
                        << "sleep 1; kill \"$viewer\"; wait \"$viewer\"\n"
                        << "exit 0\n";
  ASSERT_EQ(run_in_xvfb(script), 0) << script;

  // The times are the viewer's own clock as it chose to show each frame, so
  // the gaps do not shrink when a loaded machine runs it late.
  std::vector<long long> times;
  for (const Frame& f : read_frames(log)) times.push_back(f.time);
  // The flash is 16 colour changes 10 ms apart: some frames, not one each.
  ASSERT_GE(times.size(), 3u);
  long long shortest = times.back() - times.front();
  std::string gaps;
  for (std::size_t i = 1; i < times.size(); ++i) {
    shortest = std::min(shortest, times[i] - times[i - 1]);
    gaps += " " + std::to_string(times[i] - times[i - 1]);
  }
  // Xvfb refreshes at 60 Hz: 16.7 ms, less a little for the clock's rounding.
  EXPECT_GE(shortest, 16000) << times.size() << " frames, gaps in us:" << gaps;
  fs::remove_all(dir);
}

TEST(WindowPresent, TheWaitCaptionReachesTheWindowWhileTheIssueLoads) {
  if (std::string(XVFB_RUN).empty()) GTEST_SKIP() << "needs xvfb-run";
  const fs::path dir = support::fixture_dir("window_caption");
  const fs::path log = dir / "presents.txt";
  const fs::path script = dir / "run.sh";
  // The issue read as from a slow disk: the caption drawn before the index
  // is read stays on screen for some refreshes, with no wait in between.
  std::ofstream(script) << script_start(dir, log)
                        << viewer_line(dir, log, "--console=terminal D M --scale=1", "keys",
                                       "QUIRVAN_SLOW_READS=3000", std::string(":") + SLOW_DISK)
                        << kAnswerTheDisclaimer
                        // The caption alone, or a frame through the renderer.
                        << "until_logged 'NF == 5 && (($2 > 0 && $3 == 0) || $2 < 0) {found = 1}"
                        << " END {exit !found}'\n"
                        << "kill \"$viewer\"; wait \"$viewer\"\n"
                        << "exit 0\n";
  ASSERT_EQ(run_in_xvfb(script), 0) << script;

  const std::vector<Frame> frames = read_frames(log);
  ASSERT_FALSE(frames.empty());
  if (std::none_of(frames.begin(), frames.end(), [](const Frame& f) { return f.top >= 0; }))
    GTEST_SKIP() << "the window presents through the GPU here";
  // "Bancame un cacho..." fills the top of the screen and nothing under it.
  EXPECT_TRUE(std::any_of(frames.begin(), frames.end(),
                          [](const Frame& f) { return f.top > 0 && f.bottom == 0; }))
      << frames.size() << " frames, none with the caption alone";
  fs::remove_all(dir);
}

TEST(WindowPresent, NothingWhileTheWindowIsHidden) {
  if (std::string(XVFB_RUN).empty() || std::string(XDOTOOL).empty())
    GTEST_SKIP() << "needs xvfb-run and xdotool";
  const fs::path dir = support::fixture_dir("window_hidden");
  const fs::path log = dir / "presents.txt";
  const fs::path script = dir / "run.sh";
  // The menu's palette turns every tick: a frame each tick while shown.
  std::ofstream(script) << script_start(dir, log)
                        << viewer_line(dir, log, "--console=terminal D M --scale=1")
                        << kAnswerTheDisclaimer
                        << kLeaveTheTitle
                        // More than ten frames of the menu before it is hidden.
                        << "from=$(cat '" << log.string() << "' 2>/dev/null | wc -l)\n"
                        << "until_logged -v from=\"$from\" 'NR > from && NF == 5 {n++}"
                        << " END {exit n <= 10}'\n"
                        << "'" << XDOTOOL << "' windowunmap --sync \"$window\"\n"
                        << "echo hidden >> '" << log.string() << "'\n"
                        << "sleep 1.5; echo shown >> '" << log.string() << "'\n"
                        << "'" << XDOTOOL << "' windowmap --sync \"$window\"\n"
                        << "until_logged 'seen && NF == 5 {n++} $0 == \"shown\" {seen = 1}"
                        << " END {exit n <= 5}'\n"
                        << "kill \"$viewer\"; wait \"$viewer\"\n"
                        << "exit 0\n";
  ASSERT_EQ(run_in_xvfb(script), 0) << script;

  std::vector<int> stretches;
  read_frames(log, &stretches);
  ASSERT_EQ(stretches.size(), 3u);
  EXPECT_GT(stretches[0], 10);
  // Hidden a second and a half: at most a frame already on its way.
  EXPECT_LE(stretches[1], 1);
  EXPECT_GT(stretches[2], 5) << "shown again, the window is drawn again";
  fs::remove_all(dir);
}

// The text screen waiting for a key: its cursor blinks, and each blink draws
// its cell again, not the whole screen, whichever way the window presents.
struct TextPath {
  const char* name;
  const char* environment;  // before the viewer's command
  long long most_drawn;     // pixels a blink may draw
};
void PrintTo(const TextPath& c, std::ostream* os) {
  *os << c.name;
}

class WindowTextScreen : public testing::TestWithParam<TextPath> {};

TEST_P(WindowTextScreen, ABlinkDrawsTheCursorsCellAlone) {
  if (std::string(XVFB_RUN).empty()) GTEST_SKIP() << "needs xvfb-run";
  const TextPath& c = GetParam();
  const fs::path dir = support::fixture_dir(std::string("window_blink_") + c.name);
  const fs::path log = dir / "presents.txt";
  const fs::path script = dir / "run.sh";
  // The disclaimer in the window, at scale 2: a blink every 16 frames of 70 Hz.
  std::ofstream(script) << script_start(dir, log)
                        << viewer_line(dir, log, "--console=window --scale=2", "/dev/null",
                                       c.environment)
                        << "viewer=$!\n"
                        << "until_logged 'NF == 5 {n++} END {exit n < 8}'\n"
                        << "echo ending >> '" << log.string() << "'\n"
                        << "kill \"$viewer\"; wait \"$viewer\"\n"
                        << "exit 0\n";
  ASSERT_EQ(run_in_xvfb(script, "1920x1080x24"), 0) << script;

  std::vector<int> stretches;
  const std::vector<Frame> frames = read_frames(log, &stretches);
  ASSERT_GE(stretches[0], 8) << support::read_file(dir / "err");
  // The first frames draw the window whole (as often as it is exposed); from
  // the first blink on, each draws one cell. On a loaded machine the window's
  // last expose and size events may come after the first blink and draw it
  // whole again; a screen redrawn on every blink draws it whole each time.
  // (The ending's last words, after the kill, draw it whole again.)
  const auto first_blink =
      std::find_if(frames.begin(), frames.begin() + stretches[0],
                   [&](const Frame& f) { return f.drawn > 0 && f.drawn <= c.most_drawn; });
  ASSERT_LE(first_blink - frames.begin(), 4) << "no frame draws less than the whole window";
  int whole = 0;
  for (auto f = first_blink; f != frames.begin() + stretches[0]; ++f) {
    EXPECT_GT(f->drawn, 0) << "frame " << f - frames.begin();
    if (f->drawn > c.most_drawn) ++whole;
  }
  EXPECT_LE(whole, 2) << "of " << frames.begin() + stretches[0] - first_blink
                      << " frames from the first blink on, " << whole << " draw more than its cell";
  fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, WindowTextScreen,
    // The surface updates the cell at scale 2; the renderer's texture takes it at scale 1.
    testing::Values(TextPath{"surface", "", 8 * 16 * 4},
                    TextPath{"renderer", "SDL_RENDER_DRIVER=software", 8 * 16}),
    [](const testing::TestParamInfo<TextPath>& p) { return std::string(p.param.name); });

// Fit in a window of no whole multiple: the menu's palette turns every tick,
// and each frame is drawn in one pass over the whole picture, SDL scaling no
// surface for it (a zoomed surface and its stretch cost ten times as much).
TEST(WindowPresent, FitIsDrawnInOnePass) {
  if (std::string(XVFB_RUN).empty() || std::string(XDOTOOL).empty())
    GTEST_SKIP() << "needs xvfb-run and xdotool";
  const fs::path dir = support::fixture_dir("window_fit");
  const fs::path log = dir / "presents.txt";
  const fs::path script = dir / "run.sh";
  fs::create_directories(dir / "state" / "quirvan");
  std::ofstream(dir / "state" / "quirvan" / "window.toml") << "width = 1000\nheight = 750\n";
  std::ofstream(script) << script_start(dir, log)
                        << viewer_line(dir, log, "--console=terminal --scaling=fit D M")
                        << kAnswerTheDisclaimer << kLeaveTheTitle << "sleep 1; echo menu >> '"
                        << log.string() << "'\n"
                        << "until_logged 'seen && NF == 5 {n++} $0 == \"menu\" {seen = 1}"
                        << " END {exit n < 10}'\n"
                        << "kill \"$viewer\"; wait \"$viewer\"\n"
                        << "exit 0\n";
  ASSERT_EQ(run_in_xvfb(script), 0) << script;

  std::vector<int> stretches;
  const std::vector<Frame> frames = read_frames(log, &stretches);
  ASSERT_GE(stretches.size(), 2u);
  ASSERT_GE(stretches[1], 10) << support::read_file(dir / "err");
  if (std::none_of(frames.begin(), frames.end(), [](const Frame& f) { return f.top >= 0; }))
    GTEST_SKIP() << "the window presents through the GPU here";
  for (auto f = frames.begin() + stretches[0]; f != frames.begin() + stretches[0] + 10; ++f) {
    EXPECT_EQ(f->drawn, 1000 * 750) << "frame " << f - frames.begin();
    EXPECT_EQ(f->scaled, 0) << "frame " << f - frames.begin();
  }
  fs::remove_all(dir);
}

}  // namespace
