// Signals and the process exit. A signal handler only records the signal; the
// work happens at the next interrupt point, on the main thread.
#include "platform/process.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/audio/audio.h"
#include "platform/backend.h"
#include "platform/console.h"
#include "platform/dos.h"
#include "platform/trace.h"
#include "platform/trace_file.h"

namespace pc {

namespace {

volatile std::sig_atomic_t ending_signal = 0;
volatile std::sig_atomic_t break_requested = 0;
int (*break_handler)() = nullptr;
bool exiting = false;

extern "C" void on_ending_signal(int signal_number) {
  ending_signal = signal_number;
}
extern "C" void on_break(int) {
  break_requested = 1;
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
  // An exit that bypasses dos_exit still gives the terminal back.
  std::atexit(restore_terminal);
  install(SIGTERM, on_ending_signal);
  install(SIGHUP, on_ending_signal);
  install(SIGINT, on_break);
}

void check_signals() {
  if (ending_signal != 0 && !exiting) dos_exit(128 + ending_signal);
  if (break_requested != 0) {
    break_requested = 0;
    // Without a handler, or when it says stop, the break ends the program.
    if (!break_handler || break_handler() == 0) dos_exit(128 + SIGINT);
  }
}

bool restore_machine() {
  restore_terminal();
  if (have_backend() && display_mode() != DisplayMode::text) backend().close_display();
  const bool audio_complete = audio::shutdown();
  flush_console();
  return audio_complete;
}

}  // namespace pc

void ctrlbrk(int (*handler)()) {
  pc::interrupt_point();
  pc::break_handler = handler;
}

void dos_exit(int status) {
  if (!pc::exiting) {
    pc::exiting = true;
    // A run that ended well but lost its audio file has not done its job.
    if (!pc::restore_machine() && status == 0) status = 1;
    pc::trace("exit=" + std::to_string(status));
    pc::close_trace();
  }
  std::exit(status);
}
