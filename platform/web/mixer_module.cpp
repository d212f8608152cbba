// The page's sound hardware as a module of its own: the digital-audio driver,
// the XMI music driver and the mix, run where the sound is made (the audio
// worklet, web/quirvan-worklet.js) with no runtime around it. The viewer's
// interrupt 66h calls reach it as messages (web_audio.cpp forwards them);
// these are what the script around it calls.
#include <emscripten/emscripten.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/audio/digital.h"
#include "platform/audio/mixer.h"

namespace {

// The page fetches the instruments itself (soundfont/, web/quirvan-synth.js):
// the name only says that the music has a synthesizer.
constexpr const char* kSoundFont = "soundfont/index.json";
constexpr std::size_t kMostFrames = 16384;

std::vector<float> pulled(2 * kMostFrames);
std::vector<std::uint8_t> handed;  // what the script writes a call's bytes into
std::vector<float> prepared;       // the last clip prepared

}  // namespace

extern "C" {

// A viewer starts: the drivers in their start state.
EMSCRIPTEN_KEEPALIVE void quirvan_mixer_start() {
  audio::Options options;
  options.soundfont = kSoundFont;
  audio::start_engine(options);
}

// The viewer ended: silence until the next one starts.
EMSCRIPTEN_KEEPALIVE void quirvan_mixer_stop() {
  audio::stop_engine();
}

// `bytes` of room for the next call's samples or image.
EMSCRIPTEN_KEEPALIVE std::uint8_t* quirvan_mixer_room(int bytes) {
  handed.assign(static_cast<std::size_t>(bytes < 0 ? 0 : bytes), 0);
  return handed.data();
}

EMSCRIPTEN_KEEPALIVE void quirvan_mixer_play(int count, int frequency) {
  const auto n = static_cast<std::uint16_t>(count < 0 ? 0 : count);
  audio::digi_play(handed.data(), n <= handed.size() ? n : 0, frequency);
}

// The clip of the bytes handed over, prepared as digi_play prepares it, where
// it costs the audio thread nothing (the page's clip worker); its frames are
// at the pointer returned, quirvan_mixer_prepared_frames() of them.
EMSCRIPTEN_KEEPALIVE float* quirvan_mixer_prepare(int count, int frequency) {
  const auto n = static_cast<std::size_t>(count < 0 ? 0 : count);
  prepared = audio::prepare_clip(handed.data(), n <= handed.size() ? n : 0, frequency);
  return prepared.data();
}

EMSCRIPTEN_KEEPALIVE int quirvan_mixer_prepared_frames() {
  return static_cast<int>(prepared.size());
}

// Plays the clip of `frames` prepared frames handed over.
EMSCRIPTEN_KEEPALIVE void quirvan_mixer_play_clip(int frames) {
  const auto n =
      std::min(static_cast<std::size_t>(frames < 0 ? 0 : frames), handed.size() / sizeof(float));
  std::vector<float> clip(n);
  std::memcpy(clip.data(), handed.data(), n * sizeof(float));
  audio::play_clip(std::move(clip));
}

EMSCRIPTEN_KEEPALIVE void quirvan_mixer_stop_sound() {
  audio::digi_stop();
}

EMSCRIPTEN_KEEPALIVE void quirvan_mixer_register() {
  audio::music_register(handed.data(), static_cast<std::uint32_t>(handed.size()));
}

EMSCRIPTEN_KEEPALIVE void quirvan_mixer_start_sequence(int sequence) {
  audio::music_start(static_cast<std::uint16_t>(sequence));
}

EMSCRIPTEN_KEEPALIVE void quirvan_mixer_stop_music() {
  audio::music_stop();
}

EMSCRIPTEN_KEEPALIVE void quirvan_mixer_volume(int percent) {
  audio::set_volume(percent);
}

// The sequence status as 070Ch answers it (and the line, once, of music that never waits).
EMSCRIPTEN_KEEPALIVE int quirvan_mixer_status() {
  return audio::music_status();
}

// `frames` of the mix, interleaved stereo, in a buffer of ours; more than it
// holds are cut to what it holds.
EMSCRIPTEN_KEEPALIVE float* quirvan_mixer_render(int frames) {
  const auto n = static_cast<std::size_t>(frames < 0 ? 0 : frames);
  audio::render(pulled.data(), n < kMostFrames ? n : kMostFrames);
  return pulled.data();
}

}  // extern "C"
