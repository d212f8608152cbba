// Headless: the mix rendered in virtual time on the main thread, as the
// backend's clock moves, and written to the WAV file when there is one and
// handed to the mix's listener (a video) when there is one.
#include "platform/audio/virtual_time.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "platform/audio/audio.h"
#include "platform/audio/mix_listener.h"
#include "platform/audio/mixer.h"
#include "platform/audio/wav_writer.h"

namespace audio {
namespace {

constexpr std::size_t kChunkFrames = 1024;

// Main thread only.
WavWriter wav;
std::uint64_t rendered = 0;

}  // namespace

bool open_virtual_time(const std::string& wav_path) {
  rendered = 0;
  return wav_path.empty() || wav.open(wav_path);
}

bool close_virtual_time() {
  rendered = 0;
  return wav.close();
}

void advance_to(std::uint64_t frame) {
  std::array<float, 2 * kChunkFrames> out;
  while (rendered < frame) {
    const auto n =
        static_cast<std::size_t>(std::min<std::uint64_t>(frame - rendered, kChunkFrames));
    render(out.data(), n);
    wav.write(out.data(), n);
    hear_mix(out.data(), n);
    rendered += n;
  }
}

}  // namespace audio
