// Keys typed into a real window reach the keyboard buffer as the PC's BIOS
// gave them, and the window's own keys never do: each case is typed by
// xdotool into a window in a virtual X server of the test's own, followed by
// an x that says everything before it has come.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "platform/backend.h"
#include "platform/dos.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/power.h"
#include "platform/window/window_backend.h"
#include "tests/support/process.h"
#include "tests/support/x_server.h"

namespace {

struct TypedKey {
  const char* name;
  const char* keys;        // as xdotool names them
  std::vector<int> bytes;  // what the keyboard buffer gets
  const char* title;       // a word the title then holds; "" for none
};
void PrintTo(const TypedKey& c, std::ostream* os) {
  *os << c.name;
}

std::string run_command(const std::string& command) {
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[256];
    while (fgets(buffer, sizeof buffer, pipe) != nullptr) out += buffer;
    pclose(pipe);
  }
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

class WindowTypedKeys : public testing::TestWithParam<TypedKey> {
 protected:
  void SetUp() override {
    if (std::string(XDOTOOL).empty()) GTEST_SKIP() << "needs xdotool";
    ASSERT_TRUE(x.running()) << x.error();
    setenv("DISPLAY", x.display().c_str(), 1);
    unsetenv("WAYLAND_DISPLAY");
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    // F12 writes its shot into the current folder.
    ASSERT_EQ(chdir(support::fresh_dir("typed_keys").c_str()), 0);
    pc::WindowOptions options;
    options.scale = 1;
    backend = pc::make_window_backend(options);
    pc::set_backend(backend.get());
    pc::power_on();
    ASSERT_TRUE(pc::window_display_available(*backend));
    ASSERT_TRUE(pc::open_display(pc::DisplayMode::vga256));
    window = run_command(xdotool() + " search --sync --name '^QUIRVAN$' | head -n 1");
    ASSERT_FALSE(window.empty());
  }
  void TearDown() override {
    if (backend) pc::close_display();
    pc::set_backend(nullptr);
  }

  std::string xdotool() const { return "DISPLAY=" + x.display() + " timeout 20 '" XDOTOOL "'"; }

  // What the keyboard buffer got, up to and with the x typed after the keys.
  std::vector<int> type(const std::string& keys) {
    run_command(xdotool() + " key --window " + window + " " + keys + " x");
    std::vector<int> got;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while ((got.empty() || got.back() != 'x') && std::chrono::steady_clock::now() < end) {
      backend->poll_input();
      while (!pc::keyboard_empty()) got.push_back(getch());
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return got;
  }

  support::XServer x;
  std::unique_ptr<pc::Backend> backend;
  std::string window;
};

TEST_P(WindowTypedKeys, ReachTheBufferAsTheBiosGaveThem) {
  const TypedKey& c = GetParam();
  std::vector<int> expected = c.bytes;
  expected.push_back('x');
  EXPECT_EQ(type(c.keys), expected);
  if (*c.title != '\0') {
    const std::string title = run_command(xdotool() + " getwindowname " + window);
    EXPECT_NE(title.find(c.title), std::string::npos) << title;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Keys, WindowTypedKeys,
    testing::Values(TypedKey{"letter", "s", {'s'}, ""}, TypedKey{"down", "Down", {0, 0x50}, ""},
                    // Alt with a letter: 0 and the letter's scan code, which the viewer ignores.
                    TypedKey{"alt_f", "alt+f", {0, 0x21}, ""},
                    TypedKey{"alt_p", "alt+p", {0, 0x19}, ""},
                    TypedKey{"alt_shift_s", "alt+shift+s", {0, 0x1F}, ""},
                    TypedKey{"right_alt_n", "Alt_R+n", {0, 0x31}, ""},
                    // Shift, Ctrl and Alt with the function and cursor keys: their own
                    // codes, or nothing where the PC's read dropped the key.
                    TypedKey{"shift_f10", "shift+F10", {0, 0x5D}, ""},
                    TypedKey{"ctrl_left", "ctrl+Left", {0, 0x73}, ""},
                    TypedKey{"shift_down", "shift+Down", {0, 0x50}, ""},
                    TypedKey{"ctrl_down", "ctrl+Down", {}, ""}, TypedKey{"f11", "F11", {}, ""},
                    // The window's own keys, as the README lists them.
                    TypedKey{"alt_enter", "alt+Return", {}, ""},
                    TypedKey{"alt_keypad_enter", "alt+KP_Enter", {}, ""},
                    TypedKey{"ctrl_f11", "ctrl+F11", {}, "scaling"},
                    TypedKey{"ctrl_shift_f11", "ctrl+shift+F11", {}, "scaling"},
                    TypedKey{"ctrl_0", "ctrl+0", {}, "sound"},
                    TypedKey{"ctrl_keypad_0", "ctrl+KP_0", {}, "sound"},
                    TypedKey{"ctrl_minus", "ctrl+minus", {}, "volume"},
                    TypedKey{"ctrl_keypad_minus", "ctrl+KP_Subtract", {}, "volume"},
                    TypedKey{"ctrl_plus", "ctrl+plus", {}, "volume"},
                    TypedKey{"ctrl_equal", "ctrl+equal", {}, "volume"},
                    TypedKey{"ctrl_keypad_plus", "ctrl+KP_Add", {}, "volume"},
                    TypedKey{"f12", "F12", {}, "screenshot"}),
    [](const testing::TestParamInfo<TypedKey>& p) { return std::string(p.param.name); });

}  // namespace
