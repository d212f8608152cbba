// Signals and the process exit. A signal handler only records the signal; the
// work happens at the next interrupt point, on the main thread.
#include "platform/process.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/dos.h"
#include "platform/endings.h"
#include "platform/trace.h"
#include "platform/trace_file.h"

namespace pc {

namespace {

volatile std::sig_atomic_t ending_signal = 0;
volatile std::sig_atomic_t break_requested = 0;
// Set by a handler after its byte is in the pipe: an interrupt point reads the
// pipe only then, so the common case costs no system call.
volatile std::sig_atomic_t pipe_written = 0;
int (*break_handler)() = nullptr;
LastWords last_words = nullptr;
bool exiting = false;
std::vector<ExitHook> exit_hooks;

int wake_pipe[2] = {-1, -1};

void wake_main_thread() {
  const int saved = errno;
  if (wake_pipe[1] >= 0) {
    const char byte = 0;
    [[maybe_unused]] const ssize_t ignored = write(wake_pipe[1], &byte, 1);
  }
  pipe_written = 1;
  errno = saved;
}

void drain_wake_pipe() {
  if (pipe_written == 0) return;
  // Cleared before the read: a signal between the two leaves its byte and the flag.
  pipe_written = 0;
  char bytes[64];
  if (wake_pipe[0] >= 0)
    while (read(wake_pipe[0], bytes, sizeof bytes) > 0) {
    }
}

extern "C" void on_ending_signal(int signal_number) {
  ending_signal = signal_number;
  wake_main_thread();
}
extern "C" void on_break(int) {
  break_requested = 1;
  wake_main_thread();
}

void install(int signal_number, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a blocked read returns and sees the signal
  sigaction(signal_number, &action, nullptr);
}

}  // namespace

void install_signal_handlers() {
  if (pipe2(wake_pipe, O_NONBLOCK | O_CLOEXEC) != 0) wake_pipe[0] = wake_pipe[1] = -1;
  install(SIGTERM, on_ending_signal);
  install(SIGHUP, on_ending_signal);
  install(SIGINT, on_break);
}

void check_signals() {
  drain_wake_pipe();  // before the flags, so a later signal leaves its byte
  if (ending_signal != 0 && !exiting) dos_exit(128 + ending_signal);
  if (break_requested != 0) {
    break_requested = 0;
    // Without a handler, or when it says stop, the break ends the program.
    if (!break_handler || break_handler() == 0) dos_exit(128 + SIGINT);
  }
}

bool wait_readable_or_signal(int fd) {
  // The signal may land on any of the audio threads; the pipe wakes this one
  // whichever it was, and a byte written before the wait is still there.
  pollfd watched[2] = {{fd, POLLIN, 0}, {wake_pipe[0], POLLIN, 0}};
  const int count = wake_pipe[0] >= 0 ? 2 : 1;
  int ready = 0;
  do {
    ready = poll(watched, count, -1);
  } while (ready < 0 && errno == EINTR && ending_signal == 0 && break_requested == 0);
  // Any failure but the signal itself is left for the read to report.
  const bool readable = watched[0].revents != 0 || (ready < 0 && errno != EINTR);
  check_signals();
  return readable;
}

void set_last_words(LastWords teller) {
  last_words = teller;
}

void at_exit(ExitHook hook) {
  // An exit that bypasses dos_exit runs the list too, before any static goes.
  static const bool bridged = std::atexit([] { static_cast<void>(restore_machine()); }) == 0;
  static_cast<void>(bridged);
  if (std::find(exit_hooks.begin(), exit_hooks.end(), hook) == exit_hooks.end())
    exit_hooks.push_back(hook);
}

bool restore_machine() {
  bool complete = true;
  while (!exit_hooks.empty()) {
    const ExitHook hook = exit_hooks.back();
    exit_hooks.pop_back();  // first, so that a hook that exits does not run again
    complete = hook() && complete;
  }
  return complete;
}

}  // namespace pc

void ctrlbrk(int (*handler)()) {
  pc::interrupt_point();
  pc::break_handler = handler;
}

void dos_exit(int status) {
  if (!pc::exiting) {
    // Port: no way out is silent; the line says which file and what is wrong in it.
    if (const std::string line = pc::ending_line(status); !line.empty()) {
      if (pc::last_words != nullptr) {
        pc::last_words(line);
      } else {
        std::fprintf(stderr, "%s\n", line.c_str());
      }
    }
    // The last words on the text screen are read before the window goes.
    if (pc::ending_signal == 0 && pc::have_backend()) pc::backend().hold_text_screen();
    pc::exiting = true;
    // A run that ended well but lost its audio file has not done its job.
    if (!pc::restore_machine() && status == 0) status = 1;
    pc::trace("exit=" + std::to_string(status));
    pc::close_trace();
  }
  std::exit(status);
}
