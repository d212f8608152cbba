// Digital audio: 8-bit unsigned samples to float, libsamplerate to 44,100 Hz,
// and a short fade wherever a clip stops so that it never clicks.
#include "platform/audio/digital.h"

#include <samplerate.h>

#include <algorithm>
#include <cmath>
#include <new>
#include <utility>

#include "platform/audio/audio.h"

namespace audio {
namespace {

// libsamplerate takes ratios up to 256 either way.
constexpr int kMinFrequency = kSampleRate / 256 + 1;
constexpr int kMaxFrequency = kSampleRate * 256;
// libsamplerate's SRC_ERR_MALLOC_FAILED, which its public header does not name.
constexpr int kSrcMallocFailed = 1;

void fade_out(float* data, std::size_t length) {
  for (std::size_t i = 0; i < length; ++i) {
    data[i] *= static_cast<float>(length - 1 - i) / static_cast<float>(length);
  }
}

}  // namespace

std::vector<float> prepare_clip(const std::uint8_t* samples, std::size_t count, int frequency) {
  if (samples == nullptr || count == 0 || frequency <= 0) return {};
  frequency = std::clamp(frequency, kMinFrequency, kMaxFrequency);
  std::vector<float> in(count);
  std::transform(samples, samples + count, in.begin(),
                 [](std::uint8_t v) { return (static_cast<float>(v) - 128.0f) / 128.0f; });
  std::vector<float> out;
  if (frequency == kSampleRate) {
    out = std::move(in);
  } else {
    const double ratio = static_cast<double>(kSampleRate) / frequency;
    out.resize(static_cast<std::size_t>(std::ceil(static_cast<double>(count) * ratio)) + 16);
    SRC_DATA data{};
    data.data_in = in.data();
    data.input_frames = static_cast<long>(count);
    data.data_out = out.data();
    data.output_frames = static_cast<long>(out.size());
    data.src_ratio = ratio;
    data.end_of_input = 1;
    // Its own allocation failing is ours too, not a clip to drop unheard.
    if (const int error = src_simple(&data, SRC_SINC_MEDIUM_QUALITY, 1); error != 0) {
      if (error == kSrcMallocFailed) throw std::bad_alloc();
      return {};
    }
    out.resize(static_cast<std::size_t>(data.output_frames_gen));
  }
  fade_out(out.data() + out.size() - std::min(out.size(), kFadeFrames),
           std::min(out.size(), kFadeFrames));
  return out;
}

void Digital::play(std::vector<float> clip) {
  // Port: a clip that cuts another comes in over the same few milliseconds as
  // the other goes, so that the cut never steps.
  if (playing()) {
    const std::size_t n = std::min(clip.size(), kFadeFrames);
    for (std::size_t i = 0; i < n; ++i) clip[i] *= static_cast<float>(i) / static_cast<float>(n);
  }
  fade_current();
  clip_ = std::move(clip);
  pos_ = 0;
}

void Digital::stop() {
  fade_current();
  clip_.clear();
  pos_ = 0;
}

// A tail still sounding from an earlier cut goes on under the new one: two
// cuts within a few milliseconds (PlaySND's stop, then the next key's) must
// not drop it in one step.
void Digital::fade_current() {
  std::vector<float> tail(tail_.begin() + static_cast<std::ptrdiff_t>(tail_pos_), tail_.end());
  if (playing()) {
    const std::size_t n = std::min(clip_.size() - pos_, kFadeFrames);
    std::vector<float> cut(clip_.begin() + static_cast<std::ptrdiff_t>(pos_),
                           clip_.begin() + static_cast<std::ptrdiff_t>(pos_ + n));
    fade_out(cut.data(), n);
    if (tail.size() < n) tail.resize(n, 0.0f);
    for (std::size_t i = 0; i < n; ++i) tail[i] += cut[i];
  }
  tail_ = std::move(tail);
  tail_pos_ = 0;
}

void Digital::render(float* out, std::size_t frames) {
  const std::size_t n = std::min(frames, clip_.size() - pos_);
  for (std::size_t i = 0; i < n; ++i) out[i] += clip_[pos_ + i];
  pos_ += n;
  const std::size_t t = std::min(frames, tail_.size() - tail_pos_);
  for (std::size_t i = 0; i < t; ++i) out[i] += tail_[tail_pos_ + i];
  tail_pos_ += t;
}

}  // namespace audio
