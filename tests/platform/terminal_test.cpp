// The console on a terminal: the keys as the BIOS gave them, Ctrl-C, the
// texts shown at once, and the terminal given back as it was found on every
// way out. The viewer runs on a pty, with a virtual X server for its window.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/viewer.h"
#include "tests/support/x_server.h"

namespace {

struct Ending {
  const char* name;
  std::string keys;  // typed once the viewer waits at the disclaimer
  int signal;        // sent instead, when not 0
  int status;
  bool to_other_thread = false;  // aimed at a thread other than the main one
};
void PrintTo(const Ending& c, std::ostream* os) {
  *os << c.name;
}

// A thread of `pid` other than its main one (the audio threads) that would
// take `signal` sent to the process, or pid itself when there is none.
pid_t other_thread(pid_t pid, int signal) {
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  for (const auto& entry : std::filesystem::directory_iterator(tasks)) {
    const pid_t tid = std::stoi(entry.path().filename().string());
    if (tid == pid) continue;
    std::ifstream status(entry.path() / "status");
    std::string line;
    while (std::getline(status, line)) {
      if (line.rfind("SigBlk:", 0) != 0) continue;
      const unsigned long long blocked = std::stoull(line.substr(7), nullptr, 16);
      if ((blocked & (1ULL << (signal - 1))) == 0) return tid;
    }
  }
  return pid;
}

class TerminalRestored : public ::testing::TestWithParam<Ending> {};

// The viewer on a pty of its own, in a fresh issue directory.
struct PtyRun {
  support::XServer x;
  int master = -1, slave = -1;
  pid_t child = -1;
  termios before{};
  std::string seen;

  explicit PtyRun(const std::string& name, const char* extra_arg = nullptr,
                  const char* audio_driver = "dummy");
  ~PtyRun() {
    if (child > 0 && waitpid(child, nullptr, WNOHANG) == 0) {
      kill(child, SIGKILL);
      waitpid(child, nullptr, 0);
    }
    close(master);
    close(slave);
  }
  // Waits (with a generous bound) until the viewer has the terminal unbuffered.
  bool wait_unbuffered();
  // Types `keys` at once, then reads what comes for `ms` milliseconds.
  void type(const std::string& keys, int ms);
  // Waits for the end: the exit status, or -1.
  int wait_exit();
  // Reads until `text` has been seen or `ms` milliseconds have passed.
  bool wait_for(const std::string& text, int ms);
  int count(const std::string& text) const {
    int n = 0;
    for (auto at = seen.find(text); at != std::string::npos; at = seen.find(text, at + 1)) ++n;
    return n;
  }
};

// Reads what the child wrote, for up to `ms` milliseconds.
void drain(int master, std::string& seen, int ms) {
  pollfd fd{master, POLLIN, 0};
  char buffer[4096];
  while (poll(&fd, 1, ms) > 0) {
    const ssize_t got = read(master, buffer, sizeof buffer);
    if (got <= 0) return;
    seen.append(buffer, static_cast<std::size_t>(got));
    ms = 0;
  }
}

PtyRun::PtyRun(const std::string& name, const char* extra_arg, const char* audio_driver) {
  if (!x.running()) return;
  const auto dir = support::fixture_dir("pty_" + name);
  if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return;
  tcgetattr(slave, &before);
  child = fork();
  if (child == 0) {
    setsid();
    ioctl(slave, TIOCSCTTY, 0);
    dup2(slave, STDIN_FILENO);
    dup2(slave, STDOUT_FILENO);
    dup2(slave, STDERR_FILENO);
    close(master);
    if (chdir(dir.c_str()) != 0) _exit(126);
    setenv("DISPLAY", x.display().c_str(), 1);
    unsetenv("WAYLAND_DISPLAY");
    // SDL's own audio thread blocks the ending signals; with no device the
    // viewer's thread that pulls the mix at real time stands in, and takes them.
    setenv("SDL_AUDIODRIVER", audio_driver, 1);
    setenv("LC_ALL", "C.UTF-8", 1);
    setenv("LANGUAGE", "en", 1);  // the messages the tests look for
    // None of the user's settings, and nothing left in their state folder.
    setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
    setenv("XDG_STATE_HOME", (dir / "state").c_str(), 1);
    execl(support::viewer_binary(), support::viewer_binary(), extra_arg,
          static_cast<char*>(nullptr));
    _exit(127);
  }
}

bool PtyRun::wait_unbuffered() {
  if (child <= 0) return false;
  termios now{};
  for (int i = 0; i < 1000; ++i) {
    drain(master, seen, 20);
    if (tcgetattr(slave, &now) != 0) return false;
    if ((now.c_lflag & ICANON) == 0) return (now.c_lflag & ECHO) == 0;
  }
  return false;
}

void PtyRun::type(const std::string& keys, int ms) {
  if (!keys.empty() && write(master, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size()))
    return;
  drain(master, seen, ms);
}

int PtyRun::wait_exit() {
  int wstatus = 0;
  for (int i = 0; i < 1000; ++i) {
    if (waitpid(child, &wstatus, WNOHANG) == child) {
      drain(master, seen, 0);
      child = -1;
      return WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    }
    drain(master, seen, 20);
  }
  return -1;
}

bool PtyRun::wait_for(const std::string& text, int ms) {
  for (int waited = 0; seen.find(text) == std::string::npos && waited < ms; waited += 20)
    drain(master, seen, 20);
  return seen.find(text) != std::string::npos;
}

TEST_P(TerminalRestored, AfterTheProcessEnds) {
  const Ending& e = GetParam();
  PtyRun run(e.name, nullptr, e.to_other_thread ? "no-such-driver" : "dummy");
  ASSERT_TRUE(run.x.running()) << run.x.error();
  ASSERT_GT(run.child, 0);
  ASSERT_NE(run.before.c_lflag & ICANON, 0u);
  ASSERT_TRUE(run.wait_unbuffered()) << run.seen;
  const pid_t child = run.child;
  const int master = run.master;
  const int slave = run.slave;
  const termios before = run.before;
  std::string& seen = run.seen;

  if (e.signal != 0 && e.to_other_thread) {
    // The terminal may be unbuffered a moment before the audio output starts.
    pid_t tid = other_thread(child, e.signal);
    for (int i = 0; i < 200 && tid == child; ++i) {
      drain(master, seen, 10);
      tid = other_thread(child, e.signal);
    }
    EXPECT_NE(tid, child) << "the viewer has no other thread to take the signal";
    syscall(SYS_tgkill, child, tid, e.signal);
  } else if (e.signal != 0) {
    kill(child, e.signal);
  } else {
    for (const char c : e.keys) {
      ASSERT_EQ(write(master, &c, 1), 1);
      drain(master, seen, 50);
    }
  }
  EXPECT_EQ(run.wait_exit(), e.status) << seen;

  termios after{};
  ASSERT_EQ(tcgetattr(slave, &after), 0);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_cc[VMIN], before.c_cc[VMIN]);
}

INSTANTIATE_TEST_SUITE_P(
    Endings, TerminalRestored,
    ::testing::Values(Ending{"refused", "n", 0, 1},
                      Ending{"ctrl_c_ends_the_disclaimer", "\x03", 0, 130},
                      Ending{"sigterm", "", SIGTERM, 128 + SIGTERM},
                      Ending{"sighup", "", SIGHUP, 128 + SIGHUP},
                      Ending{"sigterm_on_an_audio_thread", "", SIGTERM, 128 + SIGTERM, true}),
    [](const ::testing::TestParamInfo<Ending>& c) { return std::string(c.param.name); });

constexpr const char* kQuestion = "Acepta esto?[Si/No]";

// What a terminal sends for one key asks the question as often as the BIOS's
// bytes for it would: an arrow is two bytes, a ñ one.
struct KeyAsks {
  const char* name;
  std::string sent;
  int questions;
  bool accepts = false;  // As on the PC: Del's scan code 53h is the letter S
};
void PrintTo(const KeyAsks& c, std::ostream* os) {
  *os << c.name;
}

class TerminalKey : public ::testing::TestWithParam<KeyAsks> {};

TEST_P(TerminalKey, AsksTheQuestionAsOftenAsItsBiosBytes) {
  const KeyAsks& k = GetParam();
  PtyRun run(k.name);
  ASSERT_TRUE(run.x.running()) << run.x.error();
  ASSERT_TRUE(run.wait_unbuffered()) << run.seen;
  const int before = run.count(kQuestion);
  run.type(k.sent, 300);
  if (k.accepts) {
    EXPECT_TRUE(run.wait_for("Joya,", 10000)) << run.seen;
    kill(run.child, SIGTERM);
    EXPECT_EQ(run.wait_exit(), 128 + SIGTERM);
  } else {
    // The answer that ends it shows that every byte before it was read.
    run.type("n", 0);
    EXPECT_EQ(run.wait_exit(), 1) << run.seen;
  }
  EXPECT_EQ(run.count(kQuestion) - before, k.questions) << run.seen;
}

INSTANTIATE_TEST_SUITE_P(
    Keys, TerminalKey,
    ::testing::Values(KeyAsks{"up", "\x1b[A", 2}, KeyAsks{"del", "\x1b[3~", 1, true},
                      KeyAsks{"enye", "\xc3\xb1", 1}, KeyAsks{"letter", "x", 1},
                      // As on the PC: Alt+S is 0 and 1Fh, no answer; Esc alone is Esc.
                      KeyAsks{"alt_s", "\x1bs", 2}, KeyAsks{"esc", "\x1b", 1},
                      // As on the PC: Ctrl+Left's 73h is the letter s and Alt+F7's 6Eh
                      // the letter n; Shift+F10 is 0 and 5Dh, and Ctrl+Down nothing.
                      KeyAsks{"ctrl_left", "\x1b[1;5D", 1, true},
                      KeyAsks{"alt_f7", "\x1b[18;3~", 1}, KeyAsks{"shift_f10", "\x1b[21;2~", 2},
                      KeyAsks{"ctrl_down", "\x1b[1;5B", 0}),
    [](const ::testing::TestParamInfo<KeyAsks>& c) { return std::string(c.param.name); });

TEST(TerminalConsole, TheAnswerShowsAtOnceNotAtTheExit) {
  PtyRun run("at_once");
  ASSERT_TRUE(run.x.running()) << run.x.error();
  ASSERT_TRUE(run.wait_unbuffered()) << run.seen;
  run.type("s", 0);
  EXPECT_TRUE(run.wait_for("Joya,Bancame un cacho...", 10000)) << run.seen;
  // Still running: the text came while the title was being shown.
  EXPECT_EQ(waitpid(run.child, nullptr, WNOHANG), 0);
  kill(run.child, SIGTERM);
  EXPECT_EQ(run.wait_exit(), 128 + SIGTERM);
}

TEST(TerminalConsole, ThePromptStartsOnANewLine) {
  PtyRun run("new_line");
  ASSERT_TRUE(run.x.running()) << run.x.error();
  ASSERT_TRUE(run.wait_unbuffered()) << run.seen;
  run.type("n", 0);
  EXPECT_EQ(run.wait_exit(), 1);
  // The viewer's text ends without a line feed; the platform adds one (the pty makes it CR LF)
  // before its own line on standard error, the same terminal.
  EXPECT_TRUE(run.seen.ends_with(
      "CARETA!!!!!\r\nquirvan: the disclaimer was not accepted, so the issue stays closed\r\n"))
      << run.seen;
}

// Keys typed at the terminal while the window shows the issue are neither
// echoed nor kept for a line, and every way out gives the terminal back.
struct TypedAheadEnd {
  const char* name;
  std::vector<std::string> window_keys;  // typed into the window, half a second apart
  int signal;                            // else sent
  int status;
};
void PrintTo(const TypedAheadEnd& c, std::ostream* os) {
  *os << c.name;
}

class TypedAhead : public ::testing::TestWithParam<TypedAheadEnd> {};

TEST_P(TypedAhead, IsNotEchoedAndTheTerminalComesBack) {
  const TypedAheadEnd& e = GetParam();
  if (!e.window_keys.empty() && std::string(XDOTOOL).empty()) GTEST_SKIP() << "needs xdotool";
  PtyRun run(e.name);
  ASSERT_TRUE(run.x.running()) << run.x.error();
  ASSERT_TRUE(run.wait_unbuffered()) << run.seen;
  run.type("s", 0);
  ASSERT_TRUE(run.wait_for("Bancame un cacho...", 10000)) << run.seen;
  const std::size_t from = run.seen.size();
  run.type("QZQ\x1b[B", 500);
  termios now{};
  ASSERT_EQ(tcgetattr(run.slave, &now), 0);
  EXPECT_EQ(now.c_lflag & (ICANON | ECHO), 0u);
  EXPECT_EQ(run.seen.find("QZQ", from), std::string::npos) << run.seen.substr(from);
  EXPECT_EQ(run.seen.find("^[", from), std::string::npos) << run.seen.substr(from);

  if (!e.window_keys.empty()) {
    const std::string xdotool = "DISPLAY=" + run.x.display() + " timeout 20 '" XDOTOOL "' ";
    std::string command =
        "w=$(" + xdotool + "search --sync --name '^QUIRVAN$' | head -n 1) && " + xdotool;
    for (const std::string& key : e.window_keys) {
      if (&key != &e.window_keys.front()) command += " sleep 0.5 ";
      command += "key --window \"$w\" " + key;
    }
    ASSERT_EQ(std::system(command.c_str()), 0);
  } else {
    kill(run.child, e.signal);
  }
  EXPECT_EQ(run.wait_exit(), e.status) << run.seen;
  termios after{};
  ASSERT_EQ(tcgetattr(run.slave, &after), 0);
  EXPECT_EQ(after.c_lflag, run.before.c_lflag);
}

INSTANTIATE_TEST_SUITE_P(Ends, TypedAhead,
                         ::testing::Values(TypedAheadEnd{"f10", {"space", "F10"}, 0, 0},
                                           TypedAheadEnd{"sigterm", {}, SIGTERM, 128 + SIGTERM},
                                           TypedAheadEnd{"sighup", {}, SIGHUP, 128 + SIGHUP}),
                         [](const ::testing::TestParamInfo<TypedAheadEnd>& c) {
                           return std::string(c.param.name);
                         });

}  // namespace
