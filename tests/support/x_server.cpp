/*
 * Starts a private Xvfb for a test and drives windows on it with xdotool. The constructor forks
 * the server and waits on a pipe for its display number; on failure it sets error_ and leaves no
 * child behind. The destructor stops the server and reaps it.
 */
#include "tests/support/x_server.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/support/process.h"

namespace support {

namespace {

// Applies to each wait for a byte, not to the whole start.
constexpr int kStartTimeoutMs = 20000;  // a loaded 2-core machine may be slow

}  // namespace

XServer::XServer(const char* screen) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) {
    error_ = "no pipe";
    return;
  }
  const std::string fd = std::to_string(fds[1]);
  pid_ = fork();
  if (pid_ == 0) {
    // -displayfd: Xvfb takes the first free display and says which on the pipe.
    fcntl(fds[1], F_SETFD, 0);
    const int null = open("/dev/null", O_RDWR);
    dup2(null, STDIN_FILENO);
    dup2(null, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen, "-nolisten", "tcp",
           "-noreset", static_cast<char*>(nullptr));
    _exit(127);
  }
  // The parent must drop its write end, or a server that dies early would never show as end of
  // file and the read below would wait out the timeout.
  close(fds[1]);
  if (pid_ < 0) {
    close(fds[0]);
    error_ = "cannot fork";
    return;
  }
  std::string number;
  pollfd p{fds[0], POLLIN, 0};
  while (poll(&p, 1, kStartTimeoutMs) > 0) {
    char c;
    if (read(fds[0], &c, 1) != 1 || c == '\n') break;
    number.push_back(c);
  }
  close(fds[0]);
  if (number.empty()) {
    error_ = "Xvfb did not start (is the xvfb package installed?)";
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    // The child is already reaped, so the destructor must not signal a number the system may have
    // given to another process.
    pid_ = -1;
    return;
  }
  display_ = ":" + number;
}

XServer::~XServer() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  waitpid(pid_, nullptr, 0);
}

namespace {

std::string xdotool(const XServer& x, const std::string& words) {
  std::string out =
      output_of("DISPLAY=" + x.display() + " '" XDOTOOL "' " + words + " 2>/dev/null");
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

}  // namespace

bool have_xdotool() {
  return !std::string(XDOTOOL).empty();
}

std::string find_window(const XServer& x, const std::string& name) {
  const std::string found = xdotool(x, "search --onlyvisible --name '" + name + "'");
  // Several windows may match, one id per line; the first is taken. With no match the result is
  // empty.
  return found.substr(0, found.find('\n'));
}

void press(const XServer& x, const std::string& window, const std::string& keys) {
  xdotool(x, "key --window " + window + " " + keys);
}

std::string window_name(const XServer& x, const std::string& window) {
  return xdotool(x, "getwindowname " + window);
}

}  // namespace support
