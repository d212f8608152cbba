// Interrupt 66h: each function number is one call into the sound hardware,
// traced with the bytes it hands over.
#include "platform/int66.h"

#include <zlib.h>

#include <cstdio>
#include <new>
#include <string>

#include "i18n/translate.h"
#include "platform/audio/audio.h"
#include "platform/machine.h"
#include "platform/memory.h"
#include "platform/sound_drivers.h"
#include "platform/trace.h"

namespace {

// The function numbers (AX) each driver answers.
constexpr std::uint16_t kMusicStart = 0x0702;
constexpr std::uint16_t kMusicRegister = 0x0704;
constexpr std::uint16_t kMusicStop = 0x0705;
constexpr std::uint16_t kMusicStatus = 0x070C;
constexpr std::uint16_t kMusicTick = 0x0711;
constexpr std::uint16_t kDigiPlay = 0x0688;
constexpr std::uint16_t kDigiStop = 0x068F;

// "call=XXXX": how a trace line names the call.
std::string call(std::uint16_t function) {
  char text[16];
  std::snprintf(text, sizeof text, "call=%04X", function);
  return text;
}

std::string crc_hex(const void* data, std::uint32_t length) {
  const uLong crc = crc32(crc32(0L, Z_NULL, 0), static_cast<const Bytef*>(data), length);
  char text[9];
  std::snprintf(text, sizeof text, "%08lX", crc & 0xFFFFFFFFul);
  return text;
}

}  // namespace

bool pc::load_sound_drivers(const SoundDriverOptions& options) {
  audio::Options audio_options;
  audio_options.soundfont = options.soundfont;
  audio_options.wav_out = options.wav_out;
  audio_options.listened = options.video;
  audio_options.music_expected = options.music;
  audio::set_volume(options.volume);  // before the start, which begins at this volume
  if (options.virtual_time) return audio::start_virtual(audio_options);
  audio::start_device(audio_options);
  return true;
}

std::uint16_t int66_0704(const void* image, std::uint32_t length) {
  pc::interrupt_point();
  if (image == nullptr) length = 0;
  if (pc::tracing()) {
    pc::trace(call(kMusicRegister) + " len=" + std::to_string(length) +
              " crc=" + crc_hex(image, length));
  }
  try {
    return audio::music_register(static_cast<const std::uint8_t*>(image), length);
  } catch (const std::bad_alloc&) {
    // Port: the driver's copy of the image is the image's memory: its status.
    pc::out_of_memory(pc::Ending::sound_memory, _("a music file"));
  }
}

void int66_0702(std::uint16_t sequence) {
  pc::interrupt_point();
  if (pc::tracing()) pc::trace(call(kMusicStart) + " seq=" + std::to_string(sequence));
  audio::music_start(sequence);
}

void int66_0705() {
  pc::interrupt_point();
  if (pc::tracing()) pc::trace(call(kMusicStop));
  audio::music_stop();
}

void int66_0711() {
  pc::interrupt_point();
  if (pc::tracing()) pc::trace(call(kMusicTick));
  audio::music_tick();
}

std::uint16_t int66_070C() {
  pc::interrupt_point();
  const std::uint16_t status = audio::music_status();
  if (pc::tracing()) pc::trace(call(kMusicStatus) + " status=" + std::to_string(status));
  return status;
}

void int66_068F() {
  pc::interrupt_point();
  if (pc::tracing()) pc::trace(call(kDigiStop));
  audio::digi_stop();
}

void int66_0688(const Sonido* request) {
  pc::interrupt_point();
  const unsigned char* samples = request != nullptr ? request->sound : nullptr;
  const std::uint16_t count = samples != nullptr ? request->sndlen : 0;
  const int frequency = request != nullptr ? request->frequency : 0;
  if (pc::tracing()) {
    pc::trace(call(kDigiPlay) + " len=" + std::to_string(count) +
              " freq=" + std::to_string(frequency) + " crc=" + crc_hex(samples, count));
  }
  try {
    audio::digi_play(samples, count, frequency);
  } catch (const std::bad_alloc&) {
    // Port: the driver's copy of the samples is the sample buffer's memory: its status.
    pc::out_of_memory(pc::Ending::sound_memory, _("a sound effect"));
  }
}
