// The one mix: music and digital audio summed at 44,100 Hz stereo, and the
// drivers' entry points. The outputs pull render(); the mix knows none of them.
#include "platform/audio/mixer.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>
#include <mutex>
#include <utility>

#include "platform/audio/digital.h"
#include "platform/audio/sequencer.h"
#include "platform/audio/soundfont.h"
#include "platform/audio/synth.h"
#include "platform/audio/xmi_parser.h"

namespace audio {
namespace {

constexpr std::size_t kChunkFrames = 1024;

// The sequencer plays into whatever synthesizer is loaded, silence otherwise.
class Outlet : public MidiOut {
 public:
  void attach(Synth* synth) { synth_ = synth; }
  void send(std::uint8_t status, std::uint8_t d1, std::uint8_t d2) override {
    if (synth_ != nullptr) synth_->send(status, d1, d2);
  }
  void render(float* out, std::size_t frames) override {
    if (synth_ != nullptr) {
      synth_->render(out, frames);
    } else {
      std::fill(out, out + 2 * frames, 0.0f);
    }
  }

 private:
  Synth* synth_ = nullptr;
};

// Everything the audio thread touches, behind one lock held briefly.
std::mutex lock;
Outlet outlet;
Sequencer sequencer(outlet);
Digital digital;
std::unique_ptr<Synth> synth;
std::array<float, 2 * kChunkFrames> music_buffer;
std::array<float, kChunkFrames> digital_buffer;

void render_locked(float* out, std::size_t frames) {
  while (frames > 0) {
    const std::size_t n = std::min(frames, kChunkFrames);
    sequencer.render(music_buffer.data(), n);
    std::fill(digital_buffer.begin(), digital_buffer.begin() + static_cast<std::ptrdiff_t>(n),
              0.0f);
    digital.render(digital_buffer.data(), n);
    mix(music_buffer.data(), digital_buffer.data(), out, n);
    out += 2 * n;
    frames -= n;
  }
}

}  // namespace

void mix(const float* music, const float* digital_mono, float* out, std::size_t frames) {
  for (std::size_t i = 0; i < frames; ++i) {
    const float d = kDigitalGain * digital_mono[i];
    out[2 * i] = std::clamp(kMusicGain * music[2 * i] + d, -1.0f, 1.0f);
    out[2 * i + 1] = std::clamp(kMusicGain * music[2 * i + 1] + d, -1.0f, 1.0f);
  }
}

void start_engine(const Options& options) {
  stop_engine();
  const std::string path = find_soundfont(options.soundfont);
  if (path.empty()) {
    std::fprintf(stderr,
                 "quirvan: no General MIDI SoundFont found; music is silent. Install "
                 "fluid-soundfont-gm or pass --soundfont=FILE\n");
  }
  auto loaded = std::make_unique<Synth>(path);
  const std::lock_guard<std::mutex> guard(lock);
  synth = std::move(loaded);
  outlet.attach(synth->audible() ? synth.get() : nullptr);
}

void stop_engine() {
  std::unique_ptr<Synth> old;
  {
    const std::lock_guard<std::mutex> guard(lock);
    sequencer.stop();
    digital = Digital{};
    outlet.attach(nullptr);
    old = std::move(synth);
  }
}

void render(float* out, std::size_t frames) {
  const std::lock_guard<std::mutex> guard(lock);
  render_locked(out, frames);
}

void digi_play(const std::uint8_t* samples, std::uint16_t count, int frequency) {
  std::vector<float> clip = prepare_clip(samples, count, frequency);  // outside the lock
  const std::lock_guard<std::mutex> guard(lock);
  digital.play(std::move(clip));
}

void digi_stop() {
  const std::lock_guard<std::mutex> guard(lock);
  digital.stop();
}

std::uint16_t music_register(const std::uint8_t* image, std::uint32_t length) {
  // Port: parsing works on the caller's bytes at once, so the registered image
  // is our copy; the resident driver kept reading the program's buffer.
  std::vector<xmi::Sequence> sequences = xmi::parse_image(image, length);
  const std::lock_guard<std::mutex> guard(lock);
  sequencer.load(std::move(sequences));
  return 0;
}

void music_start(std::uint16_t sequence) {
  const std::lock_guard<std::mutex> guard(lock);
  sequencer.start(sequence);
}

void music_stop() {
  const std::lock_guard<std::mutex> guard(lock);
  sequencer.stop();
}

void music_tick() {}

std::uint16_t music_status() {
  const std::lock_guard<std::mutex> guard(lock);
  return sequencer.status();
}

}  // namespace audio
