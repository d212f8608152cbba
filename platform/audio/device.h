// The window's audio output: one SDL audio device, which pulls the mix from
// its own thread; start_device (audio.h) opens it, or the unheard thread when
// there is none.
#pragma once

namespace audio {

// Closes the device; safe when none is open.
void close_device();

}  // namespace audio
