// Which output pulls the mix: in a window the SDL device, or the thread that
// stands in for one; headless, virtual time. Whichever starts goes on the exit
// list, so no output outlives the program.
#include "platform/audio/audio.h"
#include "platform/audio/device.h"
#include "platform/audio/mixer.h"
#include "platform/audio/unheard.h"
#include "platform/audio/virtual_time.h"
#include "platform/process.h"

namespace audio {

void start_device(const Options& options) {
  shutdown();
  pc::at_exit(shutdown);
  Options device_options = options;
  device_options.load_in_background = true;  // the title shows while the SoundFont loads
  start_engine(device_options);
  if (open_device()) return;
  start_unheard();
}

bool start_virtual(const Options& options) {
  shutdown();
  pc::at_exit(shutdown);
  // Nobody hears a headless run without a WAV file: the music is sequenced
  // (status and looping stay exact) but not synthesised.
  if (options.wav_out.empty()) return true;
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
