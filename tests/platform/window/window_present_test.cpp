// The window shows a frame at most once per display refresh, even while the
// 16-colour flash changes the colours every 10 ms. Runs the viewer in a
// virtual X server and counts the frames it presents; skipped when the
// machine has no Xvfb or xdotool.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/viewer.h"

namespace {

namespace fs = std::filesystem;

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
  std::ofstream(script) << "cd '" << dir.string() << "' || exit 3\n"
                        << "( printf S; sleep 6 ) | SDL_AUDIODRIVER=dummy"
                        << " LD_PRELOAD='" << PRESENT_COUNTER << "'"
                        << " QUIRVAN_PRESENT_LOG='" << log.string() << "'"
                        << " '" << support::viewer_binary() << "' B > out 2> err &\n"
                        << "viewer=$!\n"
                        << "window=$(timeout 20 '" << XDOTOOL
                        << "' search --sync --name '^QUIRVAN$'"
                        << " | head -n 1) || exit 4\n"
                        << "sleep 1; '" << XDOTOOL << "' key --window \"$window\" a\n"
                        << "sleep 1; : > '" << log.string() << "'\n"
                        << "'" << XDOTOOL << "' key --window \"$window\" f\n"
                        << "sleep 2; kill \"$viewer\"; wait \"$viewer\"\n"
                        << "exit 0\n";
  const std::string command =
      "'" XVFB_RUN "' -a -s '-screen 0 1024x768x24' sh '" + script.string() + "'";
  const int raw = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << command;

  std::vector<long long> times;
  std::ifstream in(log);
  for (long long t; in >> t;) times.push_back(t);
  // The flash is 16 colour changes 10 ms apart: some frames, not one each.
  ASSERT_GE(times.size(), 3u);
  long long shortest = times.back() - times.front();
  for (std::size_t i = 1; i < times.size(); ++i)
    shortest = std::min(shortest, times[i] - times[i - 1]);
  // Xvfb refreshes at 60 Hz: 16.7 ms, less a little for the clock's rounding.
  EXPECT_GE(shortest, 16000) << times.size() << " frames";
  fs::remove_all(dir);
}

}  // namespace
