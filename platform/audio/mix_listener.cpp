/*
 * Passes mix frames to the one listener set, if any.
 */
#include "platform/audio/mix_listener.h"

#include <atomic>

namespace audio {
namespace {
std::atomic<MixListener> listener{nullptr};
}  // namespace

void set_mix_listener(MixListener l) {
  listener.store(l);
}

void hear_mix(const float* interleaved, std::size_t frames) {
  // Loaded once, so the pointer tested is the pointer called.
  if (const MixListener l = listener.load()) l(interleaved, frames);
}

}  // namespace audio
