/*
 * Encodes raw 8-bit samples as Ogg Vorbis in memory. libsndfile calls the five functions below
 * with a Memory as its file, and sound_ogg feeds it floats and closes it. Only then are the
 * finished pages rewritten with a constant serial number and new checksums, which makes equal
 * input give equal bytes.
 */
#include "authoring/vorbis.h"

#include <sndfile.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <stdexcept>
#include <string>

#include "authoring/sound.h"
#include "i18n/translate.h"

namespace authoring {
namespace {

// A growing buffer that libsndfile writes into as if it were a file.
struct Memory {
  std::vector<std::uint8_t> bytes;
  // The file position, shared by all the callbacks. It may lie past the end after a seek.
  sf_count_t at = 0;
};

sf_count_t length(void* user) {
  return static_cast<sf_count_t>(static_cast<Memory*>(user)->bytes.size());
}
sf_count_t seek(sf_count_t offset, int whence, void* user) {
  auto* m = static_cast<Memory*>(user);
  const sf_count_t base = whence == SEEK_CUR   ? m->at
                          : whence == SEEK_END ? static_cast<sf_count_t>(m->bytes.size())
                                               : 0;
  // A seek to before the start stops at 0, so the position is never negative.
  m->at = std::max<sf_count_t>(0, base + offset);
  return m->at;
}
sf_count_t read(void* out, sf_count_t count, void* user) {
  auto* m = static_cast<Memory*>(user);
  const auto size = static_cast<sf_count_t>(m->bytes.size());
  // At or past the end this gives 0, which the caller takes as end of file.
  const sf_count_t n = std::clamp<sf_count_t>(size - m->at, 0, count);
  std::memcpy(out, m->bytes.data() + m->at, static_cast<std::size_t>(n));
  m->at += n;
  return n;
}
sf_count_t write(const void* in, sf_count_t count, void* user) {
  auto* m = static_cast<Memory*>(user);
  const auto end = static_cast<std::size_t>(m->at + count);
  // Writing within the buffer overwrites in place; it grows only when the write ends past it, and
  // a gap left by a seek is filled with zeros.
  if (m->bytes.size() < end) m->bytes.resize(end);
  std::memcpy(m->bytes.data() + m->at, in, static_cast<std::size_t>(count));
  m->at += count;
  return count;
}
sf_count_t tell(void* user) {
  return static_cast<Memory*>(user)->at;
}

// Ogg's page checksum: CRC-32 with polynomial 04C11DB7h, not reflected, start 0.
std::uint32_t ogg_crc(std::span<const std::uint8_t> page) {
  static const auto table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t i = 0; i < 256; ++i) {
      std::uint32_t r = i << 24;
      for (int k = 0; k < 8; ++k) r = (r & 0x80000000u) != 0 ? r << 1 ^ 0x04C11DB7u : r << 1;
      t[i] = r;
    }
    return t;
  }();
  std::uint32_t crc = 0;
  // The table holds the effect of each possible top byte, so eight shift steps become one lookup.
  for (std::uint8_t b : page) crc = crc << 8 ^ table[(crc >> 24 ^ b) & 0xFF];
  return crc;
}

// libsndfile draws the stream's serial number at random; a fixed one makes
// the same sound give the same file.
void fix_serial_number(std::vector<std::uint8_t>& ogg) {
  constexpr std::uint32_t kSerial = 0x51564E31;  // any constant will do
  std::size_t at = 0;
  // A page starts with a 27-byte header: serial number at 14, checksum at 22, segment count at 26.
  // The walk stops at the first thing that is not a whole page.
  while (at + 27 <= ogg.size() && std::memcmp(&ogg[at], "OggS", 4) == 0) {
    const std::size_t segments = ogg[at + 26];
    if (at + 27 + segments > ogg.size()) break;
    std::size_t body = 0;
    // The segment table gives one length byte per segment. Lengths 255 and 45 make a body of 300
    // and a page of 27 + 2 + 300 = 329 bytes.
    for (std::size_t s = 0; s < segments; ++s) body += ogg[at + 27 + s];
    const std::size_t size = 27 + segments + body;
    if (at + size > ogg.size()) break;
    for (int k = 0; k < 4; ++k) {
      ogg[at + 14 + k] = static_cast<std::uint8_t>(kSerial >> (8 * k));
      // The checksum covers its own field as zeros, so it must be cleared before ogg_crc runs.
      ogg[at + 22 + k] = 0;
    }
    const std::uint32_t crc = ogg_crc(std::span(ogg).subspan(at, size));
    for (int k = 0; k < 4; ++k) ogg[at + 22 + k] = static_cast<std::uint8_t>(crc >> (8 * k));
    at += size;
  }
}

}  // namespace

std::vector<std::uint8_t> sound_ogg(std::span<const std::uint8_t> samples) {
  Memory memory;
  SF_VIRTUAL_IO io{length, seek, read, write, tell};
  SF_INFO info{};
  info.samplerate = kSoundRate;
  info.channels = 1;
  info.format = SF_FORMAT_OGG | SF_FORMAT_VORBIS;
  SNDFILE* file = sf_open_virtual(&io, SFM_WRITE, &info, &memory);
  if (file == nullptr) {
    throw std::runtime_error(i18n::format(_("cannot encode Ogg Vorbis: %s"), sf_strerror(nullptr)));
  }
  double quality = 0.6;  // of 0..1; the samples hold little more than 8 bits
  sf_command(file, SFC_SET_VBR_ENCODING_QUALITY, &quality, sizeof quality);
  std::vector<float> frames(samples.size());
  // Silence is 128: 0 becomes -1, 128 becomes 0 and 255 becomes 0.992.
  for (std::size_t i = 0; i < samples.size(); ++i) frames[i] = (samples[i] - 128) / 128.0f;
  const sf_count_t wrote =
      sf_writef_float(file, frames.data(), static_cast<sf_count_t>(frames.size()));
  // Taken before the close, which ends the handle that the message belongs to.
  const std::string error = sf_strerror(file);
  // Closing also writes out the last pages, so memory.bytes is complete only after it.
  if (sf_close(file) != 0 || wrote != static_cast<sf_count_t>(frames.size())) {
    throw std::runtime_error(i18n::format(_("cannot encode Ogg Vorbis: %s"), error.c_str()));
  }
  fix_serial_number(memory.bytes);
  return memory.bytes;
}

}  // namespace authoring
