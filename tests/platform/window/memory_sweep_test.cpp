// Short of memory, the viewer says so and ends with a status of its own, never
// with a signal: runs under address-space limits (ulimit -v) from 16 to 256
// MiB, headless and in a window under Xvfb, on an issue whose music reads
// instruments from the SoundFont. Each limit is a test of its own, so that
// they run side by side. The sanitized suite leaves them out: the sanitizers
// take more address space than any of these limits.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/viewer.h"
#include "tests/support/x_server.h"
#include "tests/support/xmi_fixture.h"

namespace {

namespace fs = std::filesystem;

constexpr int kLimitsMiB[] = {16, 32, 48, 64, 80, 96, 112, 128, 144, 160, 192, 224, 256};

// The fixture with songs that choose instruments and play them: the menu's
// (piano, strings, drums) and another for the second section (trumpet), so
// that opening it reads more of the SoundFont.
authoring::Issue issue_with_music() {
  authoring::Issue issue = support::fixture_issue();
  issue.music[0] = fixture::xdir_cat({fixture::ended({0xC0, 0x00, 0x90, 60, 100, 60, 0xC1, 48, 0x91,
                                                      64, 100, 60, 0x99, 36, 100, 10, 120}),
                                      fixture::ended({0xC0, 0x00, 0x90, 67, 100, 30, 60})});
  const authoring::Bytes trumpet = fixture::ended({0xC2, 56, 0x92, 72, 100, 60, 0xB2, 7, 90, 120});
  issue.music[1] = fixture::xdir_cat({trumpet, trumpet, trumpet});
  return issue;
}

// Whether `status` is one a run of the viewer can end with: its own, or the
// dynamic loader's 127 when the program's libraries do not fit the limit at all.
::testing::AssertionResult ends_as_its_own(const support::Outcome& r, int limit) {
  static const std::set<int> statuses = {0, 1, 2, 3, 8, 10, 12, 30, 45};
  if (statuses.count(r.status) != 0) {
    if (r.status == 12 && r.err.find("not enough memory") == std::string::npos)
      return ::testing::AssertionFailure() << "status 12 unsaid: " << r.err;
    return ::testing::AssertionSuccess();
  }
  if (r.status == 127 && r.err.find("error while loading shared libraries") != std::string::npos)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "at " << limit << " MiB, status " << r.status
                                       << (r.status > 128 ? " (a signal)" : "") << "\n"
                                       << r.err;
}

// `args` for the viewer, under the limit; with `stack_kib`, threads' stacks that small.
std::vector<std::string> limited(int limit, std::vector<std::string> args, int stack_kib = 0) {
  const std::string stack = stack_kib > 0 ? "ulimit -s " + std::to_string(stack_kib) + " && " : "";
  std::vector<std::string> words = {"-c", stack + "ulimit -v \"$1\" && shift && exec \"$@\"", "sh",
                                    std::to_string(limit * 1024), support::viewer_binary()};
  words.insert(words.end(), args.begin(), args.end());
  return words;
}

std::string name_of(const ::testing::TestParamInfo<int>& info) {
  return std::to_string(info.param) + "MiB";
}

class Headless : public ::testing::TestWithParam<int> {};

TEST_P(Headless, EndsWithAStatusOfItsOwn) {
  const fs::path dir = support::fresh_dir("memory_headless");
  support::write_issue_file(dir, authoring::write_issue(issue_with_music()));
  support::write_file(dir / "tour.txt",
                      "key s\nticks 20\nkey space\nticks 10\nkey down enter\nticks 30\n"
                      "key esc\nticks 10\nkey f10\n");
  const support::Outcome r = support::run_program(
      "/bin/sh", limited(GetParam(), {"--headless", "--script=tour.txt", "--audio-out=out.wav"}),
      dir);
  EXPECT_TRUE(ends_as_its_own(r, GetParam()));
  if (GetParam() == 256) {
    EXPECT_EQ(r.status, 0) << r.err;  // the top of the sweep is a whole run, music and all
    EXPECT_EQ(r.err.find("not enough memory"), std::string::npos) << r.err;
  }
}

INSTANTIATE_TEST_SUITE_P(MemorySweep, Headless, ::testing::ValuesIn(kLimitsMiB), name_of);

// The disclaimer answered on the terminal, then the title, a section with
// its own music and back, and F10, from the window's keyboard.
void run_in_a_window(int limit, int stack_kib) {
  if (!support::have_xdotool()) GTEST_SKIP() << "needs xdotool";
  const support::XServer x;
  ASSERT_TRUE(x.running()) << x.error();
  const fs::path dir = support::fresh_dir("memory_window");
  support::write_issue_file(dir, authoring::write_issue(issue_with_music()));
  support::write_file(dir / "keys.txt", "s");
  support::Running viewer(
      "/bin/sh",
      limited(limit, {"--console=terminal", "--file=" + (dir / "QUIRVAN1.DAT").string()},
              stack_kib),
      dir, (dir / "keys.txt").string(), x.display());
  ASSERT_GT(viewer.pid(), 0);
  // The window, unless the run ends before it can have one.
  std::string window;
  for (int i = 0; i < 100 && window.empty() && !viewer.ended(); ++i) {
    window = support::find_window(x, "^QUIRVAN");
    if (window.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  if (!window.empty()) {
    for (const char* step : {"space", "Down Return", "Escape", "F10"}) {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      support::press(x, window, step);
    }
  }
  // A run that does not end by itself is a failure as much as a signal is.
  const support::Outcome r = viewer.finish(30);
  ASSERT_NE(r.status, -1) << "at " << limit << " MiB the viewer did not end\n" << r.err;
  EXPECT_TRUE(ends_as_its_own(r, limit));
  // The display is there: SDL short of memory is short of memory, not "no display".
  if (r.err.find("no display") != std::string::npos) {
    EXPECT_EQ(r.err.find("Out of memory"), std::string::npos) << r.err;
  }
  if (limit == 256) {
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.find("not enough memory"), std::string::npos) << r.err;
  }
}

class Window : public ::testing::TestWithParam<int> {};

TEST_P(Window, EndsWithAStatusOfItsOwn) {
  run_in_a_window(GetParam(), 0);
}

INSTANTIATE_TEST_SUITE_P(MemorySweep, Window, ::testing::ValuesIn(kLimitsMiB), name_of);

// With threads' stacks of 1 MiB the sound's threads fit where the 8 MiB
// default would not, and the limit falls on the window's own start.
class WindowSmallStacks : public ::testing::TestWithParam<int> {};

TEST_P(WindowSmallStacks, EndsWithAStatusOfItsOwn) {
  run_in_a_window(GetParam(), 1024);
}

INSTANTIATE_TEST_SUITE_P(MemorySweep, WindowSmallStacks, ::testing::Range(32, 41), name_of);

}  // namespace
