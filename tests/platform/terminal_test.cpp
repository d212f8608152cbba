// The terminal is given back as it was found on every way out.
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

#include "tests/support/viewer.h"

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

TEST_P(TerminalRestored, AfterTheProcessEnds) {
  const Ending& e = GetParam();
  const auto dir = support::fixture_dir(std::string("pty_") + e.name);
  int master = -1, slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  termios before{};
  ASSERT_EQ(tcgetattr(slave, &before), 0);
  ASSERT_NE(before.c_lflag & ICANON, 0u);

  const pid_t child = fork();
  if (child == 0) {
    setsid();
    ioctl(slave, TIOCSCTTY, 0);
    dup2(slave, STDIN_FILENO);
    dup2(slave, STDOUT_FILENO);
    dup2(slave, STDERR_FILENO);
    close(master);
    if (chdir(dir.c_str()) != 0) _exit(126);
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    // SDL's own audio thread blocks the ending signals; with no device the
    // viewer's thread that pulls the mix at real time stands in, and takes them.
    setenv("SDL_AUDIODRIVER", e.to_other_thread ? "no-such-driver" : "dummy", 1);
    execl(support::viewer_binary(), support::viewer_binary(), static_cast<char*>(nullptr));
    _exit(127);
  }
  ASSERT_GT(child, 0);

  // Wait (with a generous bound) until the viewer has the terminal unbuffered.
  std::string seen;
  termios now{};
  for (int i = 0; i < 500; ++i) {
    drain(master, seen, 20);
    ASSERT_EQ(tcgetattr(slave, &now), 0);
    if ((now.c_lflag & ICANON) == 0) break;
  }
  ASSERT_EQ(now.c_lflag & (ICANON | ECHO), 0u) << seen;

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
  int wstatus = 0;
  for (int i = 0; i < 500 && waitpid(child, &wstatus, WNOHANG) == 0; ++i) drain(master, seen, 20);
  ASSERT_TRUE(WIFEXITED(wstatus)) << seen;
  EXPECT_EQ(WEXITSTATUS(wstatus), e.status) << seen;

  termios after{};
  ASSERT_EQ(tcgetattr(slave, &after), 0);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_cc[VMIN], before.c_cc[VMIN]);
  close(master);
  close(slave);
}

INSTANTIATE_TEST_SUITE_P(
    Endings, TerminalRestored,
    ::testing::Values(Ending{"refused", "n", 0, 1}, Ending{"ctrl_c_is_harmless", "\x03n", 0, 1},
                      Ending{"sigterm", "", SIGTERM, 128 + SIGTERM},
                      Ending{"sighup", "", SIGHUP, 128 + SIGHUP},
                      Ending{"sigterm_on_an_audio_thread", "", SIGTERM, 128 + SIGTERM, true}),
    [](const ::testing::TestParamInfo<Ending>& c) { return std::string(c.param.name); });

}  // namespace
