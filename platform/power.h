// Switching the machine on.
#pragma once

namespace pc {

// Puts every device in its start state, as DOS hands the PC to a program:
// interrupts and timer, keyboard buffer, far heap, generator, BIOS tick count,
// retrace, DAC, video memory and display mode, the graphics library's state
// and driver list, the console, the issue file's path. The backend must be set
// first (the timer counts from its clock). The app and every test fixture call
// it, so nothing carries over from one run to the next.
void power_on();

}  // namespace pc
