// The page's sound output: the page's audio node pulls the mix through
// quirvan_web_render_audio. Its callbacks run while the viewer sleeps in a
// wait, on the one thread there is, so the mix needs no other guard.
#include <emscripten.h>

#include <array>
#include <cstdio>

#include "platform/audio/audio.h"
#include "platform/audio/device.h"
#include "platform/audio/mixer.h"
#include "platform/audio/unheard.h"
#include "platform/process.h"
#include "platform/web/page.h"

namespace audio {
namespace {

constexpr std::size_t kMostFrames = 16384;
std::array<float, 2 * kMostFrames> pulled;
bool started = false;

}  // namespace

void start_device(const Options& options) {
  shutdown();
  pc::at_exit(shutdown);
  start_engine(options);
  started = pc::web::page::start_audio();
  if (!started) std::fprintf(stderr, "quirvan: no audio in this browser; running silent\n");
}

void close_device() {
  if (!started) return;
  started = false;
  pc::web::page::stop_audio();
}

// A page without audio runs silent: nothing stands in for the device.
void stop_unheard() {}

}  // namespace audio

extern "C" {

// `frames` of the mix, interleaved stereo, in a buffer of ours; more than it
// holds are cut to what it holds.
EMSCRIPTEN_KEEPALIVE float* quirvan_web_render_audio(int frames) {
  const auto n = static_cast<std::size_t>(frames < 0 ? 0 : frames);
  audio::render(audio::pulled.data(), n < audio::kMostFrames ? n : audio::kMostFrames);
  return audio::pulled.data();
}

}  // extern "C"
