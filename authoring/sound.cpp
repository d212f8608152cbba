/*
 * Turns a sound file into mono, unsigned 8-bit samples at 11025 Hz, and wraps such samples as a
 * WAV file. convert_sound reads the file through libsndfile as interleaved floats, stopping early
 * when the length is hopeless, and hands them to convert_samples, which mixes, resamples, applies
 * the exact limit and rounds to bytes. Errors are thrown with the file's name in front.
 */
#include "authoring/sound.h"

#include <samplerate.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "i18n/translate.h"

namespace authoring {
namespace {

[[noreturn]] void fail(const std::string& name, const std::string& what) {
  throw std::runtime_error(name + ": " + what);
}

// Rounds to whole tenths first, so that both parts of the number come from one value: 65535
// samples are 59 tenths, "5.9 s".
std::string seconds(std::size_t samples) {
  const auto tenths =
      static_cast<long>(std::lround(static_cast<double>(samples) * 10 / kSoundRate));
  // TRANSLATORS: seconds with one decimal, as in "2.5 s".
  return i18n::format(_("%ld.%ld s"), tenths / 10, tenths % 10);
}

// `n` must be above kMaxSoundSamples, or the unsigned difference in the message wraps.
[[noreturn]] void too_long(const std::string& name, std::size_t n) {
  fail(name,
       i18n::format(_("the sound is %zu samples (%s) at 11025 Hz, %zu samples (%s) too "
                      "long; at most 65535 (%s)"),
                    n, seconds(n).c_str(), n - kMaxSoundSamples,
                    seconds(n - kMaxSoundSamples).c_str(), seconds(kMaxSoundSamples).c_str()));
}

}  // namespace

std::vector<std::uint8_t> convert_samples(std::span<const float> frames, int channels, int rate,
                                          const std::string& name) {
  // An incomplete last frame is dropped. Without channels the count is 0, which ends in the "no
  // samples" error below.
  const std::size_t count = channels > 0 ? frames.size() / static_cast<std::size_t>(channels) : 0;
  std::vector<float> mono(count);
  for (std::size_t i = 0; i < count; ++i) {
    float sum = 0;
    for (int c = 0; c < channels; ++c)
      sum += frames[i * static_cast<std::size_t>(channels) + static_cast<std::size_t>(c)];
    // The average, not the sum, so that mixing channels does not raise the level past full scale.
    mono[i] = sum / static_cast<float>(channels);
  }
  // Sound already at the right rate skips the filter, which would alter its samples.
  if (rate != kSoundRate && !mono.empty()) {
    const double ratio = static_cast<double>(kSoundRate) / rate;
    // Room for the expected length and a few frames more; the resize below cuts it to what the
    // resampler produced.
    std::vector<float> out(static_cast<std::size_t>(std::ceil(static_cast<double>(count) * ratio)) +
                           16);
    SRC_DATA job{};
    job.data_in = mono.data();
    job.input_frames = static_cast<long>(count);
    job.data_out = out.data();
    job.output_frames = static_cast<long>(out.size());
    job.src_ratio = ratio;
    const int err = src_simple(&job, SRC_SINC_BEST_QUALITY, 1);
    if (err != 0) fail(name, i18n::format(_("cannot resample: %s"), src_strerror(err)));
    out.resize(static_cast<std::size_t>(job.output_frames_gen));
    mono = std::move(out);
  }
  if (mono.empty()) fail(name, _("the sound has no samples"));
  if (mono.size() > kMaxSoundSamples) too_long(name, mono.size());
  std::vector<std::uint8_t> samples(mono.size());
  for (std::size_t i = 0; i < mono.size(); ++i) {
    // 8-bit input comes back exactly: libsndfile reads it as (u - 128) / 128.
    const long v = std::lround(static_cast<double>(mono[i]) * 128.0) + 128;
    // Full scale needs the clamp: 1.0 gives 128 + 128 = 256, which would wrap to 0 as a byte.
    samples[i] = static_cast<std::uint8_t>(std::clamp(v, 0L, 255L));
  }
  return samples;
}

std::vector<std::uint8_t> convert_sound(const std::string& path) {
  SF_INFO info{};
  std::unique_ptr<SNDFILE, int (*)(SNDFILE*)> file(sf_open(path.c_str(), SFM_READ, &info),
                                                   sf_close);
  // Without an open file there is no handle to ask, so the null one fetches the error of the
  // failed open.
  if (!file) fail(path, i18n::format(_("cannot read the sound: %s"), sf_strerror(nullptr)));
  if (info.channels <= 0 || info.samplerate <= 0) fail(path, _("the sound has no channels"));
  // Refuse what could never fit before reading it all. The header's frame
  // count can say anything (up to 2^63), so the estimate stays a double.
  const double ratio = static_cast<double>(kSoundRate) / info.samplerate;
  const double estimate = static_cast<double>(info.frames) * ratio;
  // Twice the limit leaves borderline lengths to the exact test in convert_samples, after
  // resampling.
  constexpr double kRefused = 2.0 * kMaxSoundSamples;
  // The cap keeps the conversion to an integer in range, however large the declared count.
  if (estimate > kRefused) too_long(path, static_cast<std::size_t>(std::min(estimate, 1e15)));
  // Read in blocks: what is kept follows what the file holds, not what its
  // header declares (a high rate lets a small estimate stand for many frames).
  constexpr sf_count_t kBlockFrames = 4096;
  const auto channels = static_cast<std::size_t>(info.channels);
  std::vector<float> frames, block(static_cast<std::size_t>(kBlockFrames) * channels);
  // The last block may be partly filled, so only `got` frames of it are kept.
  for (sf_count_t got; (got = sf_readf_float(file.get(), block.data(), kBlockFrames)) > 0;) {
    frames.insert(
        frames.end(), block.begin(),
        block.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(got) * channels));
    const double so_far = static_cast<double>(frames.size() / channels) * ratio;
    // Repeats the test on what was really read, so at most one block is held beyond the limit.
    if (so_far > kRefused) too_long(path, static_cast<std::size_t>(so_far));
  }
  return convert_samples(frames, info.channels, info.samplerate, path);
}

std::vector<std::uint8_t> sound_wav(std::span<const std::uint8_t> samples) {
  std::vector<std::uint8_t> wav;
  wav.reserve(44 + samples.size() + 1);
  auto text = [&](const char* s) {
    for (int i = 0; i < 4; ++i) wav.push_back(static_cast<std::uint8_t>(s[i]));
  };
  auto u32 = [&](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) wav.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  };
  auto u16 = [&](std::uint32_t v) {
    wav.push_back(static_cast<std::uint8_t>(v));
    wav.push_back(static_cast<std::uint8_t>(v >> 8));
  };
  const auto n = static_cast<std::uint32_t>(samples.size());
  text("RIFF");
  // Everything after this field: 36 bytes of headers, the samples and the pad byte. For 3 samples
  // that is 40, while the data length below stays 3, as it leaves the pad out.
  u32(36 + n + (n % 2));
  text("WAVE");
  text("fmt ");
  u32(16);
  u16(1);  // PCM
  u16(1);  // mono
  u32(kSoundRate);
  u32(kSoundRate);  // bytes per second
  u16(1);           // block align
  u16(8);
  text("data");
  u32(n);
  wav.insert(wav.end(), samples.begin(), samples.end());
  if (n % 2 != 0) wav.push_back(0);  // RIFF pad byte
  return wav;
}

}  // namespace authoring
