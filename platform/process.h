// The process around the machine: signals and every way out.
#pragma once

namespace pc {

// SIGTERM and SIGHUP end the run restored; SIGINT goes to the ctrlbrk handler.
void install_signal_handlers();
// Acts on a signal that came since the last check (an interrupt point).
void check_signals();
// Blocks until `fd` can be read or a signal has come, whichever thread took
// it and however close before the wait; then acts on it as check_signals does.
// False only when a signal interrupted the wait.
bool wait_readable_or_signal(int fd);
// Puts back everything the machine changed outside the process: the terminal,
// the window, the audio device. Safe to call more than once.
bool restore_machine();  // false when the audio file came out incomplete

}  // namespace pc
