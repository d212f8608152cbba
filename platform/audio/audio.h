// The sound hardware behind interrupt 66h, as the driver interface and the
// backends see it: the digital-audio driver and the XMI music driver, mixed at
// 44,100 Hz stereo (mixer.h) and pulled by one output: the SDL device
// (device.h), a thread when there is none (unheard.h), or virtual time
// (virtual_time.h), started and stopped here (outputs.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace audio {

constexpr int kSampleRate = 44100;

struct Options {
  std::string soundfont;  // empty: look in the system's usual places
  std::string wav_out;    // headless: write the mix here (16-bit stereo PCM)
  bool listened = false;  // headless: a listener takes the mix (a video), WAV file or not
  // The synth loads on a thread of its own, and the music's clock waits for
  // it; otherwise it loads at the first registration, before it returns.
  bool load_in_background = false;
  // On its own thread it loads as the engine starts, unless the viewer was
  // told to play no music; then only with the first music registered.
  bool music_expected = true;
};

// Window backend: one SDL audio device, pulled by its own thread; no device
// means the same work runs unheard, with one warning.
void start_device(const Options& options);
// Headless backend: audio is rendered in virtual time by advance_to().
// False when the WAV file cannot be created (the reason is on stderr).
bool start_virtual(const Options& options);
// Headless: render the mix up to this frame count since start (main thread).
void advance_to(std::uint64_t frame);
// Closes the device, finishes the WAV file; false when the WAV file came out
// incomplete. Safe to call twice.
bool shutdown();

// The drivers' functions, called from the main thread by interrupt 66h.
void digi_play(const std::uint8_t* samples, std::uint16_t count, int frequency);
void digi_stop();
std::uint16_t music_register(const std::uint8_t* image, std::uint32_t length);
void music_start(std::uint16_t sequence);
void music_stop();
void music_tick();
std::uint16_t music_status();

// The loudness of the whole mix, 0 to 100 (the window's volume keys, --volume).
void set_volume(int percent);
int volume();

}  // namespace audio
