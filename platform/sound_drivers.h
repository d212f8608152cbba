// Loading the two resident drivers behind interrupt 66h, as DOS had them
// loaded before the viewer ran.
#pragma once

#include <string>

namespace pc {

struct SoundDriverOptions {
  std::string soundfont;      // empty: the system's usual places
  std::string wav_out;        // virtual time: the mix into this WAV file
  bool video = false;         // virtual time: the mix into the video too
  int volume = 100;           // percent, from the start
  bool virtual_time = false;  // headless: rendered as the virtual clock moves
  // False when the viewer was told to play none (M): the synthesizer then
  // loads only if music is registered after all.
  bool music = true;
};

// Their output is the audio device (a window), or virtual time (headless).
// False when the WAV file cannot be created; the reason is on stderr.
bool load_sound_drivers(const SoundDriverOptions& options);

}  // namespace pc
