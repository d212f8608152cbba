// A reader's start, end to end: installed to a prefix, started from / with
// nothing on standard input, the viewer shows its disclaimer in its window,
// takes S from the window's keyboard, shows the sample issue, and after F10
// keeps the farewell on screen until a key. Runs in a virtual X server.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/cp437.h"
#include "platform/text_screen.h"
#include "tests/platform/window/window_grab.h"
#include "tests/support/outputs.h"
#include "tests/support/process.h"
#include "tests/support/x_server.h"

namespace {

namespace fs = std::filesystem;

using Picture = support::WindowPicture;

bool eventually(const std::function<bool()>& condition, int seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < end) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return condition();
}

// The text screen: black and light grey, and enough grey to be text.
bool shows_text(const Picture& p) {
  for (const unsigned long c : p.colours)
    if (c != 0 && c != 0xAAAAAA) return false;
  return p.grey > 2000;
}

class Reader : public testing::Test {
 protected:
  void SetUp() override {
    if (std::string(XDOTOOL).empty()) GTEST_SKIP() << "needs xdotool";
    ASSERT_TRUE(x.running()) << x.error();
    base = support::fresh_dir("reader");
    prefix = base / "prefix";
    // One install at a time: cmake writes its manifest in the build tree.
    const std::string install = "flock '" BUILD_DIR "/install.lock' '" CMAKE_COMMAND
                                "' --install '" BUILD_DIR "' --prefix '" +
                                prefix.string() + "' > '" + (base / "install.log").string() +
                                "' 2>&1";
    ASSERT_EQ(std::system(install.c_str()), 0) << support::read_file(base / "install.log");
    fs::create_directories(base / "home");
  }
  void TearDown() override {
    if (viewer > 0 && waitpid(viewer, nullptr, WNOHANG) == 0) {
      kill(viewer, SIGKILL);
      waitpid(viewer, nullptr, 0);
    }
  }

  void start(const std::vector<std::string>& args, const std::string& folder = "/",
             const std::string& input = "/dev/null") {
    launch(args, folder, input);
    const std::string found = support::output_of(
        "DISPLAY=" + x.display() +
        " timeout 30 '" XDOTOOL "' search --sync --name '^QUIRVAN' 2>/dev/null | head -n 1");
    window = std::strtoul(found.c_str(), nullptr, 10);
    ASSERT_NE(window, 0u) << support::read_file(base / "err");
  }

  // Starts the installed viewer as a desktop does: from `folder`, with `input`
  // (nothing) on standard input.
  void launch(const std::vector<std::string>& args, const std::string& folder = "/",
              const std::string& input = "/dev/null") {
    const std::string program = (prefix / "bin" / "quirvan").string();
    const std::string out = (base / "out").string(), err = (base / "err").string();
    const std::string home = (base / "home").string();
    viewer = fork();
    if (viewer == 0) {
      const int in = open(input.c_str(), O_RDONLY);
      const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(in, STDIN_FILENO);
      dup2(o, STDOUT_FILENO);
      dup2(e, STDERR_FILENO);
      if (chdir(folder.c_str()) != 0) _exit(126);
      setenv("DISPLAY", x.display().c_str(), 1);
      setenv("HOME", home.c_str(), 1);
      unsetenv("XDG_CONFIG_HOME");
      unsetenv("XDG_STATE_HOME");
      unsetenv("WAYLAND_DISPLAY");
      setenv("SDL_AUDIODRIVER", "dummy", 1);
      setenv("LANGUAGE", "en", 1);  // the messages the tests look for
      std::vector<char*> argv = {const_cast<char*>(program.c_str())};
      for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(program.c_str(), argv.data());
      _exit(127);
    }
    ASSERT_GT(viewer, 0);
  }

  void key(const std::string& name) {
    support::output_of("DISPLAY=" + x.display() + " '" XDOTOOL "' key --window " +
                       std::to_string(window) + " " + name + " 2>/dev/null");
  }

  Picture now() {
    Picture p;
    support::grab_window(x.display(), window, p);
    return p;
  }

  // The exit status within `seconds`, or -1.
  int exit_status(int seconds) {
    int status = -1;
    eventually(
        [&] {
          int w = 0;
          if (waitpid(viewer, &w, WNOHANG) != viewer) return false;
          status = WIFEXITED(w) ? WEXITSTATUS(w) : 128 + WTERMSIG(w);
          viewer = -1;
          return true;
        },
        seconds);
    return status;
  }

  bool running() { return viewer > 0 && waitpid(viewer, nullptr, WNOHANG) == 0; }

  std::string title() {
    std::string name =
        support::output_of("DISPLAY=" + x.display() + " '" XDOTOOL "' getwindowname " +
                           std::to_string(window) + " 2>/dev/null");
    while (!name.empty() && name.back() == '\n') name.pop_back();
    return name;
  }

  void stop() {
    kill(viewer, SIGTERM);
    exit_status(20);
  }

  support::XServer x;
  fs::path base, prefix;
  pid_t viewer = -1;
  unsigned long window = 0;
};

TEST_F(Reader, FromTheDesktopTheWholeIssueIsInTheWindow) {
  start({});
  EXPECT_TRUE(eventually([&] { return shows_text(now()); }, 20)) << "no disclaimer in the window";
  key("s");
  // The sample issue's title over the plasma: far more than two colours.
  EXPECT_TRUE(eventually([&] { return now().colours.size() > 32; }, 20));
  EXPECT_NE(support::read_file(base / "out").find("Joya,Bancame un cacho..."), std::string::npos);
  key("space");
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  key("F10");
  EXPECT_TRUE(eventually([&] { return shows_text(now()); }, 20)) << "no farewell in the window";
  // It stays until a key.
  std::this_thread::sleep_for(std::chrono::milliseconds(700));
  EXPECT_TRUE(running());
  EXPECT_TRUE(shows_text(now()));
  key("a");
  EXPECT_EQ(exit_status(20), 0) << support::read_file(base / "err");
  EXPECT_NE(support::read_file(base / "out").find("El staff de QUIRVAN"), std::string::npos);
  // The window was remembered for the next run.
  EXPECT_TRUE(fs::exists(base / "home" / ".local" / "state" / "quirvan" / "window.toml"));
}

// As on the PC: Shift+F10 is a key of its own (0 and 5Dh), so the menu stays;
// F10 then leaves. Without digital sound F10 leaves at once, with no
// farewell sound to wait for.
TEST_F(Reader, ShiftF10DoesNotLeaveTheMenu) {
  start({"D"});
  EXPECT_TRUE(eventually([&] { return shows_text(now()); }, 20)) << "no disclaimer";
  key("s");
  EXPECT_TRUE(eventually([&] { return now().colours.size() > 32; }, 20));
  key("space");
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  key("shift+F10");
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  EXPECT_TRUE(running());
  EXPECT_FALSE(shows_text(now())) << "Shift+F10 left the menu";
  EXPECT_EQ(support::read_file(base / "out").find("El staff de QUIRVAN"), std::string::npos);
  key("F10");
  EXPECT_TRUE(eventually([&] { return shows_text(now()); }, 20)) << "no farewell in the window";
  key("a");
  EXPECT_EQ(exit_status(20), 0) << support::read_file(base / "err");
}

// After F10 the text mode comes back, as on the PC, blank: the farewell
// stands alone on the text screen, without the disclaimer above it.
TEST_F(Reader, TheFarewellIsAloneOnTheTextScreen) {
  const fs::path shots = support::fresh_dir("reader_farewell");
  setenv("LC_ALL", "C.UTF-8", 1);  // the texts on standard output as UTF-8, to be read back
  start({"D", "--scale=1"}, shots.string());
  EXPECT_TRUE(eventually([&] { return shows_text(now()); }, 20));
  key("s");
  EXPECT_TRUE(eventually([&] { return now().colours.size() > 32; }, 20));
  key("space");
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  key("F10");
  EXPECT_TRUE(eventually([&] { return shows_text(now()); }, 20)) << "no farewell in the window";
  key("F12");
  ASSERT_TRUE(eventually([&] { return fs::exists(shots / "quirvan-0001.png"); }, 20));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // written whole
  key("a");
  EXPECT_EQ(exit_status(20), 0) << support::read_file(base / "err");

  // What the viewer wrote after the title, in code page 437 as it wrote it.
  const std::string out = support::read_file(base / "out");
  const std::string answer = "Bancame un cacho...";
  const std::size_t after = out.find(answer);
  ASSERT_NE(after, std::string::npos) << out;
  const std::string utf8 = out.substr(after + answer.size());
  std::string farewell;
  std::size_t at = 0;
  for (char32_t c = 0; at < utf8.size();) {
    ASSERT_TRUE(pc::next_utf8(utf8, at, c));
    farewell.push_back(static_cast<char>(pc::unicode_to_cp437(c)));
  }
  ASSERT_NE(farewell.find("QUIRVAN"), std::string::npos) << out;
  pc::TextScreen expected;
  pc::write_console_output(expected, farewell);
  std::vector<std::uint8_t> picture(static_cast<std::size_t>(pc::kTextPictureWidth) *
                                    pc::kTextPictureHeight);
  expected.render(picture, false);
  const support::Shot shot = support::read_shot(shots / "quirvan-0001.png", 400);
  EXPECT_TRUE(shot.pixels == picture) << "the text screen is not the farewell alone";
}

// The characters an F12 shot of the text screen shows, row by row: each cell
// read back as the glyph of the VGA font it is drawn in.
std::vector<std::string> text_rows(const fs::path& png) {
  const support::Shot shot = support::read_shot(png, pc::kTextPictureHeight);
  const auto& font = pc::vga_font();
  std::vector<std::string> rows;
  for (int row = 0; row < pc::kTextRows; ++row) {
    std::string text;
    for (int column = 0; column < pc::kTextColumns; ++column) {
      std::array<std::uint8_t, pc::kGlyphHeight> bits{};
      for (int line = 0; line < pc::kGlyphHeight; ++line) {
        for (int x = 0; x < pc::kGlyphWidth; ++x) {
          if (shot.at(column * pc::kGlyphWidth + x, row * pc::kGlyphHeight + line) != 0)
            bits[static_cast<std::size_t>(line)] |= static_cast<std::uint8_t>(0x80 >> x);
        }
      }
      char32_t shown = bits == font[' '] ? U' ' : U'?';
      for (int c = 0x21; c < 0x100 && shown == U'?'; ++c)
        if (font[static_cast<std::size_t>(c)] == bits)
          shown = pc::cp437_to_unicode(static_cast<std::uint8_t>(c));
      pc::append_utf8(text, shown);
    }
    text.erase(text.find_last_not_of(' ') + 1);
    rows.push_back(text);
  }
  return rows;
}

// The rows from `first` on as one line, as the viewer's words were before the screen wrapped them.
std::string joined(const std::vector<std::string>& rows, std::size_t first) {
  std::string out;
  for (std::size_t r = first; r < rows.size(); ++r) {
    if (rows[r].empty()) continue;
    out += (out.empty() ? "" : " ") + rows[r];
  }
  return out;
}

// Started from the desktop on a file that is no issue, the window keeps the
// viewer's own text and the port's line below it until a key, and the run
// ends with the viewer's status: the one a headless run of the same file has.
TEST_F(Reader, AFailureStaysOnTheTextScreenWithItsLine) {
  const fs::path files = base / "files";
  fs::create_directories(files);
  std::string random(5000, '\0');
  std::uint32_t seed = 20;
  for (char& c : random) c = static_cast<char>((seed = seed * 1103515245u + 12345u) >> 24);
  support::write_file(files / "random.dat", random);
  support::write_file(files / "notes.txt",
                      support::read_file(SOURCE_DIR "/README.md").substr(0, 294));
  const std::string sample = support::read_file(prefix / "share" / "quirvan" / "QUIRVAN1.DAT");
  support::write_file(files / "half.dat", sample.substr(0, sample.size() / 2));
  fs::create_directories(files / "folder" / "QUIRVAN1.DAT");
  struct Case {
    const char* name;
    std::vector<std::string> args;
    fs::path folder;
  };
  const Case cases[] = {
      {"random", {"--file=" + (files / "random.dat").string()}, files},
      {"text", {"--file=" + (files / "notes.txt").string()}, files},
      {"truncated", {"--file=" + (files / "half.dat").string()}, files},
      {"folder", {}, files / "folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // What the viewer says and ends with, run headless on the same file.
    support::write_file(c.folder / "s.txt", "key s\n");
    std::vector<std::string> headless = {"--headless", "--script=s.txt"};
    headless.insert(headless.end(), c.args.begin(), c.args.end());
    const auto expected =
        support::run_program((prefix / "bin" / "quirvan").string(), headless, c.folder);
    ASSERT_NE(expected.status, 0) << expected.err;
    ASSERT_TRUE(expected.err.starts_with("quirvan: ")) << expected.err;
    const std::string line = expected.err.substr(0, expected.err.find('\n'));
    std::string last_text = expected.out.substr(0, expected.out.find_last_not_of('\n') + 1);
    last_text = last_text.substr(last_text.rfind('\n') + 1);

    fs::remove(c.folder / "quirvan-0001.png");
    start(c.args, c.folder.string());
    EXPECT_TRUE(eventually([&] { return shows_text(now()); }, 20)) << "no disclaimer";
    key("s");
    EXPECT_TRUE(eventually(
        [&] { return support::read_file(base / "err").find(line) != std::string::npos; }, 20))
        << support::read_file(base / "err");
    EXPECT_TRUE(eventually([&] { return shows_text(now()); }, 20)) << "no text screen at the end";
    key("F12");
    EXPECT_TRUE(
        eventually([&] { return title().find("quirvan-0001.png") != std::string::npos; }, 20))
        << title();
    const std::vector<std::string> rows = text_rows(c.folder / "quirvan-0001.png");
    const auto said = std::find(rows.begin(), rows.end(), last_text);
    ASSERT_NE(said, rows.end()) << last_text << "\n" << joined(rows, 0);
    EXPECT_EQ(joined(rows, static_cast<std::size_t>(said - rows.begin()) + 1), line);
    // It stays until a key.
    EXPECT_TRUE(running());
    key("a");
    EXPECT_EQ(exit_status(20), expected.status) << support::read_file(base / "err");
  }
}

TEST_F(Reader, ClosingTheWindowOnTheFarewellEndsWell) {
  start({"--scaling=fit"});
  EXPECT_TRUE(eventually([&] { return shows_text(now()); }, 20));
  key("n");  // refused: the last words stay until the window goes
  std::this_thread::sleep_for(std::chrono::milliseconds(700));
  EXPECT_TRUE(running());
  support::output_of("DISPLAY=" + x.display() + " '" XDOTOOL "' windowclose " +
                     std::to_string(window) + " 2>/dev/null");
  EXPECT_EQ(exit_status(20), 1) << support::read_file(base / "err");
  EXPECT_NE(support::read_file(base / "out").find("CARETA!!!!!"), std::string::npos);
}

TEST_F(Reader, SigtermEndsTheWaitOnTheLastWords) {
  start({});
  EXPECT_TRUE(eventually([&] { return shows_text(now()); }, 20));
  key("n");
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_TRUE(running()) << support::read_file(base / "err");
  kill(viewer, SIGTERM);
  EXPECT_EQ(exit_status(20), 128 + SIGTERM)
      << support::read_file(base / "out") << support::read_file(base / "err");
}

// Started from the desktop, a mistake in the config file is told in a box of
// its own as well as on standard error, and the run ends with 2.
TEST_F(Reader, AMistakeInTheConfigFileShowsInABox) {
  const fs::path config = base / "home" / ".config" / "quirvan";
  fs::create_directories(config);
  support::write_file(config / "quirvan.toml", "# mine\nscailng = \"fit\"\n");
  launch({});
  EXPECT_TRUE(eventually(
      [&] { return (window = support::window_titled(x.display(), "QUIRVAN cannot start")) != 0; },
      20))
      << support::read_file(base / "err");
  EXPECT_TRUE(running()) << "the box waits for its OK";
  key("Return");
  EXPECT_EQ(exit_status(20), 2);
  EXPECT_EQ(support::read_file(base / "err"),
            "quirvan: " + (config / "quirvan.toml").string() +
                ":2: scailng: not a setting; did you mean scaling?\n");
}

TEST_F(Reader, InstalledItFindsItsSampleFromAnyFolder) {
  const fs::path empty = support::fresh_dir("reader_empty");
  support::write_file(empty / "s.txt", "key s\nticks 40\nstate s.json\n");
  const auto r = support::run_program((prefix / "bin" / "quirvan").string(),
                                      {"--headless", "--script=s.txt"}, empty);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.find("No encuentro"), std::string::npos) << r.out;
  EXPECT_TRUE(fs::exists(empty / "s.json"));
}

TEST_F(Reader, AScaleLargerThanTheScreenIsReducedWithOneLine) {
  start({"--scale=4", "--console=window"});
  Picture p;
  EXPECT_TRUE(
      eventually([&] { return support::grab_window(x.display(), window, p) && p.width > 0; }, 20));
  EXPECT_EQ(p.width, 640);  // a 1024 x 768 screen holds 640 x 480 once
  stop();
  const std::string err = support::read_file(base / "err");
  EXPECT_NE(err.find("quirvan: --scale=4 is larger than the screen; using --scale=1\n"),
            std::string::npos)
      << err;
}

TEST_F(Reader, AScreenshotIsToldInTheTitle) {
  const fs::path shots = support::fresh_dir("reader_shots");
  start({}, shots.string());
  EXPECT_TRUE(eventually([&] { return shows_text(now()); }, 20));
  EXPECT_EQ(title(), "QUIRVAN");
  key("F12");
  EXPECT_TRUE(eventually([&] { return fs::exists(shots / "quirvan-0001.png"); }, 20));
  // The shot holds what shows: the text screen, 640 x 400 in its 16 colours.
  EXPECT_TRUE(eventually(
      [&] {
        const std::string png = support::read_file(shots / "quirvan-0001.png");
        return png.size() > 24 && static_cast<unsigned char>(png[18]) == 0x02 &&
               static_cast<unsigned char>(png[19]) == 0x80 &&
               static_cast<unsigned char>(png[22]) == 0x01 &&
               static_cast<unsigned char>(png[23]) == 0x90;
      },
      20));
  EXPECT_TRUE(eventually([&] { return title().find("quirvan-0001.png") != std::string::npos; }, 20))
      << title();
  stop();
}

// The strobe, with every step still taken, never shows as a mostly white frame.
TEST_F(Reader, ReducedFlashingShowsNoWhiteFrame) {
  start({"--reduced-flashing", "D"});  // no opening sound to wait for before F
  EXPECT_TRUE(eventually([&] { return shows_text(now()); }, 20));
  key("s");
  EXPECT_TRUE(eventually([&] { return !shows_text(now()); }, 20));
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  key("space");
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));
  key("f");
  int grabs = 0;
  double whitest = 0;
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
  while (std::chrono::steady_clock::now() < end) {
    Picture p;
    if (!support::grab_window(x.display(), window, p) || p.pixels == 0) continue;
    ++grabs;
    whitest = std::max(whitest, static_cast<double>(p.white) / static_cast<double>(p.pixels));
  }
  EXPECT_GT(grabs, 5);
  EXPECT_LT(whitest, 0.5) << "a frame mostly white";
  stop();
}

TEST_F(Reader, TheDesktopEntryValidatesAndStartsTheInstalledProgram) {
  const fs::path entry = prefix / "share" / "applications" / "org.quirvan.quirvan.desktop";
  const std::string text = support::read_file(entry);
  EXPECT_NE(text.find("\nExec=" + (prefix / "bin" / "quirvan").string() + " --file %f\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("\nTerminal=false\n"), std::string::npos) << text;
  if (std::string(DESKTOP_FILE_VALIDATE).empty()) GTEST_SKIP() << "needs desktop-file-validate";
  const std::string said = support::output_of("'" DESKTOP_FILE_VALIDATE "' '" + entry.string() +
                                              "' 2>&1; echo status=$?");
  EXPECT_EQ(said, "status=0\n");
}

// The command that a desktop reads from an Exec value: string escapes first,
// then the quoting of its arguments, then %% for %.
std::vector<std::string> exec_arguments(const std::string& value) {
  std::string unescaped;
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] == '\\' && i + 1 < value.size()) {
      const char c = value[++i];
      unescaped += c == 's' ? ' ' : c == 'n' ? '\n' : c == 't' ? '\t' : c == 'r' ? '\r' : c;
    } else {
      unescaped += value[i];
    }
  }
  std::vector<std::string> args;
  std::string arg;
  bool quoted = false, any = false;
  for (std::size_t i = 0; i < unescaped.size(); ++i) {
    const char c = unescaped[i];
    if (quoted && c == '\\' && i + 1 < unescaped.size()) {
      arg += unescaped[++i];
    } else if (c == '"') {
      quoted = !quoted;
      any = true;
    } else if (c == ' ' && !quoted) {
      if (any) args.push_back(arg);
      arg.clear();
      any = false;
    } else if (c == '%' && i + 1 < unescaped.size() && unescaped[i + 1] == '%') {
      arg += unescaped[++i];
      any = true;
    } else {
      arg += c;
      any = true;
    }
  }
  if (any) args.push_back(arg);
  return args;
}

// A prefix is a folder name like any other: spaces and signs in it must not
// turn the entry's command into another one.
TEST(DesktopEntry, StartsTheInstalledProgramWhateverThePrefixHolds) {
  const fs::path base = support::fresh_dir("desktop_entry");
  for (const std::string name : {"plain", "with space", "100%", "quote\"dollar$tick`"}) {
    SCOPED_TRACE(name);
    const fs::path prefix = base / name;
    const fs::path script = base / "install.sh";
    // The prefix goes through a file, so that no shell reads its signs.
    support::write_file(base / "prefix", prefix.string());
    support::write_file(script, "flock '" BUILD_DIR "/install.lock' '" CMAKE_COMMAND
                                "' --install '" BUILD_DIR "' --prefix \"$(cat '" +
                                    (base / "prefix").string() + "')\" > '" +
                                    (base / "install.log").string() + "' 2>&1\n");
    ASSERT_EQ(std::system(("sh '" + script.string() + "'").c_str()), 0)
        << support::read_file(base / "install.log");
    const fs::path entry = prefix / "share" / "applications" / "org.quirvan.quirvan.desktop";
    const std::string text = support::read_file(entry);
    const std::size_t at = text.find("\nExec=");
    ASSERT_NE(at, std::string::npos) << text;
    const std::size_t from = at + 6;
    const std::string exec = text.substr(from, text.find('\n', from) - from);
    EXPECT_EQ(exec_arguments(exec),
              (std::vector<std::string>{(prefix / "bin" / "quirvan").string(), "--file", "%f"}))
        << exec;
    if (std::string(DESKTOP_FILE_VALIDATE).empty()) continue;
    support::write_file(base / "entry", entry.string());
    EXPECT_EQ(support::output_of("'" DESKTOP_FILE_VALIDATE "' \"$(cat '" +
                                 (base / "entry").string() + "')\" 2>&1; echo status=$?"),
              "status=0\n");
  }
  if (!testing::Test::HasFailure()) fs::remove_all(base);
}

// Installed to a prefix, the sample issue is of our type, ours opens it by
// default, and a file manager's open starts the viewer on it.
TEST_F(Reader, AFileManagerOpensAnIssueInTheViewer) {
  if (std::string(XDG_MIME).empty() || std::string(GIO).empty())
    GTEST_SKIP() << "needs xdg-mime and gio";
  const fs::path issue = prefix / "share" / "quirvan" / "QUIRVAN1.DAT";
  // A desktop of no known kind, seeing the prefix's data and nothing of the user's.
  const std::string env =
      "env -u XDG_CURRENT_DESKTOP -u DESKTOP_SESSION -u XDG_CONFIG_DIRS"
      " XDG_DATA_DIRS='" +
      (prefix / "share").string() + ":/usr/share'" + " XDG_DATA_HOME='" +
      (base / "home" / ".local" / "share").string() + "' XDG_CONFIG_HOME='" +
      (base / "home" / ".config").string() + "' HOME='" + (base / "home").string() +
      "' DISPLAY=" + x.display() + " SDL_AUDIODRIVER=dummy ";
  EXPECT_EQ(support::output_of(env + "'" XDG_MIME "' query filetype '" + issue.string() + "'"),
            "application/x-quirvan-issue\n");
  EXPECT_EQ(support::output_of(env + "'" XDG_MIME "' query default application/x-quirvan-issue"),
            "org.quirvan.quirvan.desktop\n");
  // Another issue of the series is known by its name, whatever its case.
  fs::copy_file(issue, base / "quirvan2.dat");
  EXPECT_EQ(support::output_of(env + "'" XDG_MIME "' query filetype '" +
                               (base / "quirvan2.dat").string() + "'"),
            "application/x-quirvan-issue\n");

  support::output_of(env + "'" GIO "' open '" + issue.string() + "' > /dev/null 2>&1 < /dev/null");
  const std::string found = support::output_of(
      "DISPLAY=" + x.display() +
      " timeout 30 '" XDOTOOL "' search --sync --name '^QUIRVAN' 2>/dev/null | head -n 1");
  window = std::strtoul(found.c_str(), nullptr, 10);
  ASSERT_NE(window, 0u) << "no window";
  const pid_t opened = static_cast<pid_t>(
      std::strtol(support::output_of("DISPLAY=" + x.display() + " '" XDOTOOL "' getwindowpid " +
                                     std::to_string(window) + " 2>/dev/null")
                      .c_str(),
                  nullptr, 10));
  ASSERT_GT(opened, 0);
  std::string command_line = support::read_file("/proc/" + std::to_string(opened) + "/cmdline");
  std::replace(command_line.begin(), command_line.end(), '\0', ' ');
  EXPECT_EQ(command_line,
            (prefix / "bin" / "quirvan").string() + " --file " + issue.string() + " ");
  // The sample issue's title after the disclaimer.
  EXPECT_TRUE(eventually([&] { return shows_text(now()); }, 20)) << "no disclaimer";
  key("s");
  EXPECT_TRUE(eventually([&] { return now().colours.size() > 32; }, 20));
  kill(opened, SIGTERM);
  EXPECT_TRUE(eventually([&] { return kill(opened, 0) != 0; }, 20));
}

TEST_F(Reader, TheDesktopActionReadsWithReducedFlashing) {
  const std::string text =
      support::read_file(prefix / "share" / "applications" / "org.quirvan.quirvan.desktop");
  const std::size_t action = text.find("\n[Desktop Action reduced-flashing]\n");
  ASSERT_NE(action, std::string::npos) << text;
  EXPECT_NE(text.find("\nActions=reduced-flashing;\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\nMimeType=application/x-quirvan-issue;\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\nName=Read with reduced flashing\n", action), std::string::npos);
  const std::size_t exec = text.find("\nExec=", action) + 6;
  EXPECT_EQ(exec_arguments(text.substr(exec, text.find('\n', exec) - exec)),
            (std::vector<std::string>{(prefix / "bin" / "quirvan").string(), "--reduced-flashing",
                                      "--file", "%f"}));
}

TEST_F(Reader, TheWindowComesBackAsItWasLeft) {
  const fs::path state = base / "home" / ".local" / "state" / "quirvan";
  fs::create_directories(state);
  support::write_file(state / "window.toml", "width = 800\nheight = 600\nfullscreen = false\n");
  start({"--console=window"});
  Picture p;
  EXPECT_TRUE(eventually(
      [&] { return support::grab_window(x.display(), window, p) && p.width == 800; }, 20))
      << p.width << " x " << p.height;
  EXPECT_EQ(p.height, 600);
  key("n");
  key("a");
  EXPECT_EQ(exit_status(20), 1);
  EXPECT_NE(support::read_file(state / "window.toml").find("width = 800\nheight = 600\n"),
            std::string::npos);
}

// With the disclaimer on the terminal, F10 closes the window before the exit:
// the size the reader gave it is remembered all the same.
TEST_F(Reader, TheWindowIsRememberedWhenTheTerminalHadTheDisclaimer) {
  const fs::path state = base / "home" / ".local" / "state" / "quirvan";
  fs::create_directories(state);
  support::write_file(state / "window.toml", "width = 800\nheight = 600\nfullscreen = false\n");
  support::write_file(base / "keys.txt", "s");
  start({"--console=terminal", "D", "M"}, "/", (base / "keys.txt").string());
  Picture p;
  EXPECT_TRUE(eventually(
      [&] { return support::grab_window(x.display(), window, p) && p.width == 800; }, 20));
  support::output_of("DISPLAY=" + x.display() + " '" XDOTOOL "' windowsize " +
                     std::to_string(window) + " 880 660 2>/dev/null");
  EXPECT_TRUE(eventually(
      [&] { return support::grab_window(x.display(), window, p) && p.width == 880; }, 20))
      << p.width << " x " << p.height;
  key("space");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  key("F10");
  EXPECT_EQ(exit_status(20), 0) << support::read_file(base / "err");
  EXPECT_NE(support::read_file(base / "out").find("El staff de QUIRVAN"), std::string::npos);
  EXPECT_NE(support::read_file(state / "window.toml")
                .find("width = 880\nheight = 660\nfullscreen = false\n"),
            std::string::npos)
      << support::read_file(state / "window.toml");
}

// In a window wider than 4:3, fit fills its height and so reaches nearer the
// left edge than the whole multiple does; Ctrl+F11 switches.
TEST_F(Reader, FitFillsTheWindowAndCtrlF11Switches) {
  const fs::path state = base / "home" / ".local" / "state" / "quirvan";
  fs::create_directories(state);
  support::write_file(state / "window.toml", "width = 1000\nheight = 750\n");
  start({"--scaling=fit"});
  Picture p;
  // 1000 x 750 is 4:3: fit starts the text at the left edge; a whole multiple at 180.
  EXPECT_TRUE(eventually(
      [&] {
        return support::grab_window(x.display(), window, p) && p.grey > 2000 &&
               p.leftmost_grey >= 0 && p.leftmost_grey < 20;
      },
      20))
      << p.leftmost_grey;
  key("ctrl+F11");
  EXPECT_TRUE(eventually(
      [&] { return support::grab_window(x.display(), window, p) && p.leftmost_grey >= 180; }, 20))
      << p.leftmost_grey;
  EXPECT_NE(title().find("scaling"), std::string::npos) << title();
  stop();
}

// A title message ends on time even when nothing on screen changes: the
// 16-colour menu shows no frame until the ticker's first phrase.
TEST_F(Reader, ATitleMessageEndsOverAStillScreen) {
  start({"B", "D", "M", "--console=window"});
  EXPECT_TRUE(eventually([&] { return shows_text(now()); }, 20));
  key("s");
  EXPECT_TRUE(eventually([&] { return !shows_text(now()); }, 20));
  key("space");
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  key("ctrl+minus");
  EXPECT_TRUE(eventually([&] { return title() == "QUIRVAN - volume 90"; }, 20)) << title();
  EXPECT_TRUE(eventually([&] { return title() == "QUIRVAN"; }, 20)) << title();
  stop();
}

}  // namespace
