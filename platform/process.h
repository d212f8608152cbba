// The process around the machine: signals and every way out.
#pragma once

#include <string_view>

namespace pc {

// SIGTERM and SIGHUP end the run restored; SIGINT goes to the ctrlbrk handler.
void install_signal_handlers();
// Acts on a signal that came since the last check (an interrupt point).
void check_signals();
// Blocks until `fd` can be read or a signal has come, whichever thread took
// it and however close before the wait; then acts on it as check_signals does.
// False only when a signal interrupted the wait.
bool wait_readable_or_signal(int fd);

// What a module changed outside the process (the terminal, the window, the
// audio device) and how to put it back: false when what it closed came out
// incomplete (the audio file). Each module registers its own; a hook given
// twice keeps its first place.
using ExitHook = bool (*)();
void at_exit(ExitHook hook);
// Who tells the reader the port's line on the way out (platform/endings.h):
// the console, when it has registered; standard error until then.
using LastWords = void (*)(std::string_view line);
void set_last_words(LastWords teller);

// Runs the exit list, last registered first, each hook once: dos_exit does,
// and so does any other exit, before static destruction. Safe to call more
// than once; false when any hook was.
bool restore_machine();

}  // namespace pc
