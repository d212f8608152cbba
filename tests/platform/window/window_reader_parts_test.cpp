// The window's pure parts for readers: fit scaling, the remembered window,
// the screenshot folder, the gentle palette and the window's own keys.
#include <SDL_keyboard.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>

#include "platform/backend.h"
#include "platform/gentle_palette.h"
#include "platform/window/window_geometry.h"
#include "platform/window/window_keys.h"
#include "platform/window/window_screenshot.h"
#include "platform/window/window_state.h"
#include "tests/support/process.h"

namespace {

namespace fs = std::filesystem;
using pc::window::Rect;

// A window size with the picture's expected place in it, as x, y, width and height, and the whole
// factor to enlarge by first. The size is also the test's name, so no two cases may share one.
struct FitCase {
  int width, height;
  Rect fitted;
  int prescale;
};
void PrintTo(const FitCase& c, std::ostream* os) {
  *os << c.width << "x" << c.height;
}

class Fit : public testing::TestWithParam<FitCase> {};

TEST_P(Fit, FillsKeepingFourThirdsAndPrescalesNotBelow) {
  const FitCase& c = GetParam();
  const Rect r = pc::window::fit(c.width, c.height);
  EXPECT_EQ(r, c.fitted);
  EXPECT_EQ(pc::window::fit_prescale(r), c.prescale);
}

// At 1366x768 the height limits: 768 * 4 / 3 = 1024 wide, leaving (1366 - 1024) / 2 = 171 at the
// left. At 800x1000 the width does: 600 high, 200 above. The prescales match the fitted width over
// 640 rounded up, 1024 / 640 = 1.6 giving 2, but 5760 / 640 = 9 is held at 6 and an empty window
// still gets 1.
INSTANTIATE_TEST_SUITE_P(Screens, Fit,
                         testing::Values(FitCase{1366, 768, {171, 0, 1024, 768}, 2},
                                         FitCase{1920, 1080, {240, 0, 1440, 1080}, 3},
                                         FitCase{640, 480, {0, 0, 640, 480}, 1},
                                         FitCase{800, 1000, {0, 200, 800, 600}, 2},
                                         FitCase{3840, 2160, {480, 0, 2880, 2160}, 5},
                                         FitCase{7680, 4320, {960, 0, 5760, 4320}, 6},
                                         FitCase{0, 0, {0, 0, 0, 0}, 1}),
                         [](const testing::TestParamInfo<FitCase>& p) {
                           return std::to_string(p.param.width) + "x" +
                                  std::to_string(p.param.height);
                         });

TEST(LargestScale, WhatTheScreenHoldsWhole) {
  EXPECT_EQ(pc::window::largest_scale(1024, 768), 1);
  // The extra width over 1024 earns nothing while the height stays at 768.
  EXPECT_EQ(pc::window::largest_scale(1366, 768), 1);
  EXPECT_EQ(pc::window::largest_scale(1920, 1080), 2);
  // However small the screen, the scale does not drop to 0.
  EXPECT_EQ(pc::window::largest_scale(100, 100), 1);
}

TEST(WindowState, RoundTripsAndIsReplacedWhole) {
  const fs::path dir = support::fresh_dir("window_state");
  // The two inner folders do not exist yet, so the first save has to make them.
  const std::string path = (dir / "state" / "quirvan" / "window.toml").string();
  EXPECT_FALSE(pc::window::load_window_state(path).has_value());
  const pc::window::SavedWindow first{1280, 960, false};
  ASSERT_TRUE(pc::window::save_window_state(path, first));
  EXPECT_EQ(pc::window::load_window_state(path), first);
  // Differs from the first in all three fields, so anything left of the old state would show.
  const pc::window::SavedWindow second{800, 600, true};
  ASSERT_TRUE(pc::window::save_window_state(path, second));
  EXPECT_EQ(pc::window::load_window_state(path), second);
  // Nothing left beside it.
  int files = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(fs::path(path).parent_path()))
    ++files;
  EXPECT_EQ(files, 1);
}

TEST(WindowState, AFailedWriteKeepsTheOldFile) {
  const fs::path dir = support::fresh_dir("window_state_fail");
  const std::string path = (dir / "window.toml").string();
  ASSERT_TRUE(pc::window::save_window_state(path, {1280, 960, false}));
  // The temporary file cannot be made (a folder stands where it would go).
  fs::create_directories(path + ".tmp" + std::to_string(getpid()));
  // The blocked name must be the one the save really uses, path, ".tmp" and process id; if that
  // naming changes, the save succeeds and this fails.
  EXPECT_FALSE(pc::window::save_window_state(path, {800, 600, true}));
  EXPECT_EQ(pc::window::load_window_state(path), (pc::window::SavedWindow{1280, 960, false}));
}

TEST(WindowState, NonsenseIsIgnored) {
  const fs::path dir = support::fresh_dir("window_state_bad");
  // In turn: cut short, zero, height missing, too large, wrong type. One bad value drops the whole
  // state, not just its field.
  const char* texts[] = {"width = ", "width = 0\nheight = 480\n", "width = 640\n",
                         "width = 99999\nheight = 480\n", "width = \"wide\"\nheight = 480\n"};
  for (const char* text : texts) {
    // The unnamed stream closes at the end of this statement, so the text is on disk before the
    // load reads it.
    std::ofstream(dir / "w.toml") << text;
    EXPECT_FALSE(pc::window::load_window_state((dir / "w.toml").string()).has_value()) << text;
  }
}

TEST(ScreenshotFolder, ThePicturesFolderOfUserDirs) {
  const fs::path home = support::fresh_dir("pictures_home");
  // An empty second argument means the .config folder under the home given; with no user-dirs.dirs
  // there, the answer falls back to Pictures.
  EXPECT_EQ(pc::window::pictures_folder(home.string(), ""), home / "Pictures");
  fs::create_directories(home / ".config");
  std::ofstream(home / ".config" / "user-dirs.dirs") << "# written by xdg-user-dirs-update\n"
                                                        "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n";
  // $HOME stands for the home passed in, not the one in the test's environment.
  EXPECT_EQ(pc::window::pictures_folder(home.string(), ""), home / "Bilder");
  // A folder that is only the home is the desktop's way of saying "none".
  fs::create_directories(home / "cfg");
  std::ofstream(home / "cfg" / "user-dirs.dirs") << "XDG_PICTURES_DIR=\"$HOME/\"\n";
  // The config folder named here is read instead of .config, which still says Bilder.
  EXPECT_EQ(pc::window::pictures_folder(home.string(), (home / "cfg").string()), home / "Pictures");
}

TEST(GentlePalette, TheStrobeBecomesAGentleChange) {
  std::array<pc::Rgb6, 256> black{}, white{};
  white.fill({63, 63, 63});
  pc::GentlePalette gentle;
  std::uint64_t t = 0;
  gentle.follow(black, t);  // the first picture shows as it is
  EXPECT_EQ(gentle.argb()[0], 0xFF000000u);
  // The flash: 50 ms white, 50 ms black, ten times, shown at 60 Hz.
  std::uint32_t brightest = 0;
  for (int frame = 0; frame < 60; ++frame) {
    // Time counts in ticks of kPitHz a second. Three frames at 60 Hz last 50 ms, so frame / 3
    // changes colour at the flash's pace and 60 frames make ten flashes.
    t = static_cast<std::uint64_t>(frame) * pc::kPitHz / 60;
    gentle.follow((frame / 3) % 2 == 0 ? white : black, t);
    // The low byte is blue; with only greys in play, one channel of one entry speaks for them all.
    brightest = std::max(brightest, gentle.argb()[7] & 0xFF);
  }
  EXPECT_LT(brightest, 0x30u);  // never more than a fifth of the way to white
  // A steady palette is reached, and then nothing moves.
  gentle.follow(white, t + pc::kPitHz);
  // The last flash frames were black, so one second of steady white is enough to go all the way,
  // and 63 comes out as a full 0xFF.
  EXPECT_EQ(gentle.argb()[7], 0xFFFFFFFFu);
  EXPECT_FALSE(gentle.moving());
}

struct OwnKey {
  const char* name;
  int key;
  unsigned modifiers;
  pc::window::KeyAction::Kind kind;
};
void PrintTo(const OwnKey& c, std::ostream* os) {
  *os << c.name;
}

class WindowOwnKeys : public testing::TestWithParam<OwnKey> {};

TEST_P(WindowOwnKeys, NeverReachTheMagazine) {
  // Only the kind is compared, not the bytes a key may carry.
  EXPECT_EQ(pc::window::translate_key(GetParam().key, GetParam().modifiers).kind, GetParam().kind);
}

using Kind = pc::window::KeyAction::Kind;
// F11 is the window's only with Ctrl, and either Ctrl key will do. Ctrl+M is the carriage return
// in ASCII, the 13th letter for code 13, so it must stay bytes and not become a window command.
INSTANTIATE_TEST_SUITE_P(
    Keys, WindowOwnKeys,
    testing::Values(OwnKey{"CtrlF11", SDLK_F11, KMOD_LCTRL, Kind::switch_scaling},
                    OwnKey{"F11Alone", SDLK_F11, 0, Kind::bytes},
                    OwnKey{"Ctrl0", SDLK_0, KMOD_RCTRL, Kind::mute},
                    OwnKey{"CtrlMinus", SDLK_MINUS, KMOD_LCTRL, Kind::volume_down},
                    OwnKey{"CtrlEquals", SDLK_EQUALS, KMOD_LCTRL, Kind::volume_up},
                    OwnKey{"CtrlKeypadPlus", SDLK_KP_PLUS, KMOD_LCTRL, Kind::volume_up},
                    OwnKey{"CtrlMIsStillEnter", SDLK_m, KMOD_LCTRL, Kind::bytes}),
    [](const testing::TestParamInfo<OwnKey>& p) { return std::string(p.param.name); });

}  // namespace
