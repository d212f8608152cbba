// F12 where the disk is full: no shot cut short is left behind, the shot goes
// to the pictures folder when it can, and the window's title says where it
// went or why it could not. The full folder is a small tmpfs, mounted in a
// mount namespace of the run's own (unshare), or, where none can be mounted,
// a stand-in that fails every write under it as a full disk does
// (full_disk.cpp). Runs in a virtual X server.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/viewer.h"
#include "tests/support/x_server.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kUnshare = "/usr/bin/unshare";

// In its own namespaces (no privilege needed where user namespaces are
// allowed): the folder becomes a tmpfs of 32 KiB, filled, and the viewer runs
// in it; what the folder holds at the end is listed into `listing`.
constexpr const char* kOnAFullTmpfs =
    "full=$1; listing=$2; shift 2\n"
    "mount -t tmpfs -o size=32k tmpfs \"$full\" || exit 125\n"
    "head -c 1048576 /dev/zero > \"$full/filler\" 2>/dev/null\n"
    "cd \"$full\" || exit 125\n"
    "\"$@\"; status=$?\n"
    "ls -a \"$full\" > \"$listing\"\n"
    "exit $status\n";

bool tmpfs_can_be_mounted(const fs::path& dir) {
  fs::create_directories(dir / "probe");
  return support::run_program(
             kUnshare, {"-rm", "/bin/sh", "-c", kOnAFullTmpfs, "sh", (dir / "probe").string(),
                        (dir / "probe.txt").string(), "/bin/true"})
             .status == 0;
}

std::set<std::string> names_in(const std::string& listing) {
  std::istringstream in(listing);
  std::set<std::string> names;
  for (std::string name; std::getline(in, name);)
    if (name != "." && name != "..") names.insert(name);
  return names;
}

bool eventually(const std::function<bool()>& condition) {
  for (int i = 0; i < 200; ++i) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return condition();
}

struct Case {
  const char* name;
  bool pictures_can_be_made;
};

void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

class ShotOnAFullDisk : public ::testing::TestWithParam<Case> {};

TEST_P(ShotOnAFullDisk, LeavesNothingCutShortAndSaysWhereItWent) {
  if (!support::have_xdotool()) GTEST_SKIP() << "needs xdotool";
  const support::XServer x;
  ASSERT_TRUE(x.running()) << x.error();
  const fs::path dir = support::fresh_dir("full_disk");
  const fs::path full = dir / "full", home = dir / "home", config = dir / "config";
  fs::create_directories(full);
  fs::create_directories(home);
  fs::create_directories(config);
  support::write_issue_file(dir, authoring::write_issue(support::fixture_issue()));
  // A file where the pictures folder would be: it cannot be made.
  if (!GetParam().pictures_can_be_made) support::write_file(home / "Pictures", "");

  const bool tmpfs = tmpfs_can_be_mounted(dir);
  std::vector<std::string> environment = {"HOME=" + home.string(),
                                          "XDG_CONFIG_HOME=" + config.string()};
  const std::vector<std::string> viewer_args = {"--console=window",
                                                "--file=" + (dir / "QUIRVAN1.DAT").string()};
  std::string program;
  std::vector<std::string> args;
  if (tmpfs) {
    program = kUnshare;
    args = {"-rm",
            "/bin/sh",
            "-c",
            kOnAFullTmpfs,
            "sh",
            full.string(),
            (dir / "listing.txt").string(),
            support::viewer_binary()};
  } else {
    program = support::viewer_binary();
    environment.push_back("LD_PRELOAD=" FULL_DISK);
    environment.push_back("QUIRVAN_FULL_FOLDER=" + full.string());
    // A sanitized viewer (scripts/fuzz.sh) takes a library loaded before its runtime.
    const char* asan = std::getenv("ASAN_OPTIONS");
    environment.push_back(std::string("ASAN_OPTIONS=") + (asan != nullptr ? asan : "") +
                          ":verify_asan_link_order=0");
  }
  args.insert(args.end(), viewer_args.begin(), viewer_args.end());
  support::Running viewer(program, args, tmpfs ? fs::path() : full, "/dev/null", x.display(),
                          environment);

  std::string window;
  ASSERT_TRUE(eventually([&] {
    window = support::find_window(x, "^QUIRVAN");
    return !window.empty() || viewer.ended();
  }));
  ASSERT_FALSE(window.empty()) << viewer.finish(0).err;
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  support::press(x, window, "F12");
  const std::string shot = (home / "Pictures" / "quirvan-0001.png").string();
  const std::string told = GetParam().pictures_can_be_made
                               ? "screenshot " + shot
                               : "no screenshot: cannot write " +
                                     (full / "quirvan-0001.png").string() +
                                     ": No space left on device";
  EXPECT_TRUE(eventually([&] {
    return support::window_name(x, window).find(told) != std::string::npos;
  })) << (tmpfs ? "tmpfs: " : "stand-in: ")
      << support::window_name(x, window);
  // Refused, then a key on the last words: the run ends.
  support::press(x, window, "n");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  support::press(x, window, "a");
  const support::Outcome r = viewer.finish(30);
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_NE(r.err.find("cannot write " + (full / "quirvan-0001.png").string() +
                       ": No space left on device"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(fs::exists(shot), GetParam().pictures_can_be_made);
  // Nothing of the shot in the full folder, not even a file cut short.
  std::set<std::string> left;
  if (tmpfs) {
    left = names_in(support::read_file(dir / "listing.txt"));
    left.erase("filler");
  } else {
    for (const auto& entry : fs::directory_iterator(full))
      left.insert(entry.path().filename().string());
  }
  EXPECT_TRUE(left.empty()) << *left.begin();
}

INSTANTIATE_TEST_SUITE_P(Window, ShotOnAFullDisk,
                         ::testing::Values(Case{"falls_back_to_the_pictures_folder", true},
                                           Case{"nowhere_to_go", false}),
                         [](const ::testing::TestParamInfo<Case>& p) {
                           return std::string(p.param.name);
                         });

}  // namespace
