// The window's audio output when there is no device: a thread of ours pulls
// the mix at real time, so the music still keeps time, unheard.
#pragma once

namespace audio {

void start_unheard();
// Safe when it is not running.
void stop_unheard();

}  // namespace audio
