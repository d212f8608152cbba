// The headless runner's audio output: the mix rendered as the virtual clock
// moves (advance_to in audio.h), into a WAV file when one is named.
#pragma once

#include <string>

namespace audio {

// Starts the frame count at 0; false (and a message) when the file cannot be
// made. No file when the path is empty.
bool open_virtual_time(const std::string& wav_path);
// Finishes the WAV file; false when it came out incomplete. Safe when none is open.
bool close_virtual_time();

}  // namespace audio
