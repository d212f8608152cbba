// The sound drivers as the viewer meets them in the page: each interrupt 66h
// call goes on as a message to where the sound is made (the mixer's module
// in the audio worklet, platform/web/mixer_module.cpp), with a copy of the
// bytes it hands over; the sequence status comes back from what that side
// last said. The page's thread makes no sound.
//
// While calls are on their way the status is the one they make: a sequence
// started plays (the driver said so at once), a stopped or new image is
// stopped. Once that side has done them, its own word holds, so a song's end
// is read as it is heard.
#include <algorithm>
#include <cstdio>

#include "platform/audio/audio.h"
#include "platform/audio/device.h"
#include "platform/audio/sequencer.h"
#include "platform/audio/xmi_parser.h"
#include "platform/process.h"
#include "platform/web/page.h"

namespace audio {
namespace {

bool started = false;
int volume_percent = 100;
std::size_t sequences = 0;                // in the image registered last
std::uint16_t expected = kStatusStopped;  // what the calls sent make of the status

}  // namespace

void start_device(const Options& /*options*/) {
  shutdown();
  pc::at_exit(shutdown);
  started = pc::web::page::start_sound();
  if (!started) std::fprintf(stderr, "quirvan: no audio in this browser; running silent\n");
  pc::web::page::send_sound("volume", nullptr, 0, volume_percent);
}

// Virtual time is the headless runner's; a page has none.
bool start_virtual(const Options& /*options*/) {
  return false;
}

void close_device() {
  if (!started) return;
  started = false;
  pc::web::page::stop_sound();
}

bool shutdown() {
  close_device();
  return true;
}

void digi_play(const std::uint8_t* samples, std::uint16_t count, int frequency) {
  pc::web::page::send_sound("play", samples, samples != nullptr ? count : 0, frequency);
}

void digi_stop() {
  pc::web::page::send_sound("stop-sound", nullptr, 0, 0);
}

std::uint16_t music_register(const std::uint8_t* image, std::uint32_t length) {
  // Port: the registered image is the copy that went with the message; the
  // resident driver kept reading the program's buffer.
  pc::web::page::send_sound("register", image, image != nullptr ? length : 0, 0);
  sequences = image != nullptr ? xmi::parse_image(image, length).size() : 0;
  expected = kStatusStopped;
  return 0;
}

void music_start(std::uint16_t sequence) {
  pc::web::page::send_sound("start", nullptr, 0, sequence);
  expected = sequence < sequences ? kStatusPlaying : kStatusStopped;
}

void music_stop() {
  pc::web::page::send_sound("stop-music", nullptr, 0, 0);
  expected = kStatusStopped;
}

void music_tick() {}

// Port: the page's driver answers from the audio worklet's last report, up to
// a report (~23 ms) late; the PC's resident driver answered at once.
std::uint16_t music_status() {
  const int told = pc::web::page::sound_status();
  return told < 0 ? expected : static_cast<std::uint16_t>(told);
}

void set_volume(int percent) {
  volume_percent = std::clamp(percent, 0, 100);
  pc::web::page::send_sound("volume", nullptr, 0, volume_percent);
}

int volume() {
  return volume_percent;
}

}  // namespace audio
