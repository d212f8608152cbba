// Headless, virtual time pulls the mix (start_virtual); in a window the device
// does (start_device, device.cpp). Whichever starts goes on the exit list, and
// shutdown stops whichever runs, so no output outlives the program.
#include "platform/audio/audio.h"
#include "platform/audio/device.h"
#include "platform/audio/mixer.h"
#include "platform/audio/unheard.h"
#include "platform/audio/virtual_time.h"
#include "platform/process.h"

namespace audio {

bool start_virtual(const Options& options) {
  shutdown();
  pc::at_exit(shutdown);
  // Nobody hears a headless run without a WAV file or a video: the music is
  // sequenced (status and looping stay exact) but not synthesised.
  if (options.wav_out.empty() && !options.listened) return true;
  if (!open_virtual_time(options.wav_out)) return false;
  start_engine(options);
  return true;
}

bool shutdown() {
  close_device();
  stop_unheard();
  stop_engine();
  return close_virtual_time();
}

}  // namespace audio
