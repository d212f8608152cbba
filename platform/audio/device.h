// The window's audio output: one SDL audio device, which pulls the mix from
// its own thread.
#pragma once

namespace audio {

// False, with one line on stderr, when no device can be had.
bool open_device();
// Safe when none is open.
void close_device();

}  // namespace audio
