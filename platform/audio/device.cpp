// Window mode: the SDL audio device pulls the mix from its own thread; with no
// device the unheard thread stands in.
#include "platform/audio/device.h"

#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "i18n/translate.h"
#include "platform/audio/audio.h"
#include "platform/audio/mix_listener.h"
#include "platform/audio/mixer.h"
#include "platform/audio/unheard.h"
#include "platform/log.h"
#include "platform/process.h"

namespace audio {
namespace {

constexpr int kDeviceFrames = 1024;  // ~23 ms: a sound starts within 30 ms of its call

SDL_AudioDeviceID device = 0;
bool subsystem = false;

void pull(void*, Uint8* stream, int bytes) {
  auto* out = reinterpret_cast<float*>(stream);
  const std::size_t frames = static_cast<std::size_t>(bytes) / (2 * sizeof(float));
  render(out, frames);
  hear_mix(out, frames);
}

// The sound libraries under SDL write their own complaints to stderr while a
// device is sought; our one line says what matters, unless --verbose asks.
class QuietStderr {
 public:
  QuietStderr() {
    if (pc::verbose()) return;
    std::fflush(stderr);
    saved_ = dup(STDERR_FILENO);
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved_ >= 0 && null >= 0) dup2(null, STDERR_FILENO);
    if (null >= 0) close(null);
  }
  ~QuietStderr() {
    if (saved_ < 0) return;
    dup2(saved_, STDERR_FILENO);
    close(saved_);
  }
  QuietStderr(const QuietStderr&) = delete;
  QuietStderr& operator=(const QuietStderr&) = delete;

 private:
  int saved_ = -1;
};

bool open_sdl_device() {
  int initialised = 0;
  SDL_AudioDeviceID opened = 0;
  SDL_AudioSpec want{};
  want.freq = kSampleRate;
  want.format = AUDIO_F32SYS;
  want.channels = 2;
  want.samples = kDeviceFrames;
  want.callback = pull;
  {
    const QuietStderr quiet;
    initialised = SDL_InitSubSystem(SDL_INIT_AUDIO);
    SDL_AudioSpec have{};
    // No changes allowed: SDL converts if the device differs.
    if (initialised == 0) opened = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  }
  if (initialised != 0) {
    std::fprintf(stderr, _("quirvan: no audio (%s); running silent\n"), SDL_GetError());
    return false;
  }
  subsystem = true;
  device = opened;
  if (device == 0) {
    std::fprintf(stderr, _("quirvan: no audio device (%s); running silent\n"), SDL_GetError());
    return false;
  }
  SDL_PauseAudioDevice(device, 0);
  return true;
}

}  // namespace

void start_device(const Options& options) {
  shutdown();
  pc::at_exit(shutdown);
  Options device_options = options;
  device_options.load_in_background = true;  // the title shows while the SoundFont loads
  start_engine(device_options);
  if (open_sdl_device()) return;
  start_unheard();
}

void close_device() {
  if (device != 0) {
    SDL_CloseAudioDevice(device);
    device = 0;
  }
  if (subsystem) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    subsystem = false;
  }
}

}  // namespace audio
