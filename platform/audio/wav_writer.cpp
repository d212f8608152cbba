// RIFF WAVE writing: the header goes out first with empty sizes so that the
// file is a valid (if short) WAV at any moment; close() fills them in.
#include "platform/audio/wav_writer.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>

#include "i18n/translate.h"
#include "platform/audio/audio.h"

namespace audio {
namespace {

// Turns interleaved stereo floats into 16-bit little-endian samples behind a 44-byte header.
// open() writes that header and resets the byte count, write() appends and counts, and close()
// goes back to patch the two sizes from the count. A failed write sets a flag that stops further
// writing and makes close() return false.
constexpr int kChannels = 2;
constexpr int kBytesPerSample = 2;
constexpr std::size_t kHeaderBytes = 44;
constexpr std::size_t kRiffSizeOffset = 4;
constexpr std::size_t kDataSizeOffset = 40;
// A RIFF size is 32 bits; past that the file keeps the largest it can say.
constexpr std::uint64_t kMaxDataBytes = 0xFFFFFFFFull - (kHeaderBytes - 8);

// Low byte first by shifting, as RIFF needs, whatever the host's byte order.
void put16(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}
void put32(std::uint8_t* p, std::uint32_t v) {
  put16(p, static_cast<std::uint16_t>(v));
  put16(p + 2, static_cast<std::uint16_t>(v >> 16));
}

}  // namespace

bool WavWriter::open(const std::string& path) {
  // A file still open is finished first, since its sizes come from the count reset below.
  close();
  file_ = std::fopen(path.c_str(), "wb");
  if (file_ == nullptr) {
    std::fprintf(stderr, _("quirvan: cannot write %s: %s\n"), path.c_str(), std::strerror(errno));
    return false;
  }
  path_ = path;
  data_bytes_ = 0;
  failed_ = false;
  std::array<std::uint8_t, kHeaderBytes> h{};
  std::memcpy(&h[0], "RIFF", 4);
  std::memcpy(&h[8], "WAVE", 4);
  std::memcpy(&h[12], "fmt ", 4);
  put32(&h[16], 16);
  put16(&h[20], 1);  // PCM
  put16(&h[22], kChannels);
  put32(&h[24], kSampleRate);
  put32(&h[28], kSampleRate * kChannels * kBytesPerSample);
  put16(&h[32], kChannels * kBytesPerSample);
  put16(&h[34], 8 * kBytesPerSample);
  std::memcpy(&h[36], "data", 4);
  put32(&h[kRiffSizeOffset], static_cast<std::uint32_t>(kHeaderBytes - 8));
  // A short write here still returns true; the failure shows in close().
  if (std::fwrite(h.data(), 1, h.size(), file_) != h.size()) failed_ = true;
  return true;
}

void WavWriter::write(const float* interleaved, std::size_t frames) {
  if (file_ == nullptr || failed_) return;
  std::array<std::uint8_t, 4096> buffer;
  std::size_t samples = frames * kChannels;
  while (samples > 0) {
    // The buffer holds 2048 samples, so 1024 frames go out in one pass and 1500 in two, of 2048
    // and 952 samples.
    const std::size_t n = std::min(samples, buffer.size() / kBytesPerSample);
    for (std::size_t i = 0; i < n; ++i) {
      put16(&buffer[i * kBytesPerSample], static_cast<std::uint16_t>(to_pcm16(interleaved[i])));
    }
    const std::size_t bytes = n * kBytesPerSample;
    if (std::fwrite(buffer.data(), 1, bytes, file_) != bytes) failed_ = true;
    data_bytes_ += bytes;
    interleaved += n;
    samples -= n;
  }
}

bool WavWriter::close() {
  if (file_ == nullptr) return true;
  const auto data = static_cast<std::uint32_t>(std::min(data_bytes_, kMaxDataBytes));
  std::array<std::uint8_t, 4> size{};
  // The RIFF size leaves out its own first 8 bytes: 4096 data bytes give 4132. The cap on data
  // keeps this sum within 32 bits.
  put32(size.data(), static_cast<std::uint32_t>(data + kHeaderBytes - 8));
  bool ok = !failed_ && std::fseek(file_, kRiffSizeOffset, SEEK_SET) == 0 &&
            std::fwrite(size.data(), 1, 4, file_) == 4;
  put32(size.data(), data);
  ok = ok && std::fseek(file_, kDataSizeOffset, SEEK_SET) == 0 &&
       std::fwrite(size.data(), 1, 4, file_) == 4;
  // fclose stands first so that it runs even after a failure; it also flushes, so it can fail
  // itself.
  ok = (std::fclose(file_) == 0) && ok;
  file_ = nullptr;
  if (!ok)
    std::fprintf(stderr, _("quirvan: writing %s failed; the audio file is incomplete\n"),
                 path_.c_str());
  return ok;
}

}  // namespace audio
