// The window's audio output: an SDL device, or a thread that pulls the mix
// at real time when there is none.
#pragma once

namespace audio {

// Closes whichever output start_device opened. Safe when none is open.
void close_device();

}  // namespace audio
