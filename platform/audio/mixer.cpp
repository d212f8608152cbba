// The one mix: music and digital audio summed at 44,100 Hz stereo, and the
// drivers' entry points. The outputs pull render(); the mix knows none of them.
#include "platform/audio/mixer.h"

#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "i18n/translate.h"
#include "platform/audio/channel_memory.h"
#include "platform/audio/digital.h"
#include "platform/audio/output_stage.h"
#include "platform/audio/sequencer.h"
#include "platform/audio/soundfont.h"
#include "platform/audio/synth.h"
#include "platform/audio/xmi_parser.h"

namespace audio {
namespace {

constexpr std::size_t kChunkFrames = 1024;

// The sequencer plays into whatever synthesizer is loaded, silence otherwise.
// It keeps what the song has set, so that a synth that comes late plays on as
// if it had heard the song from its start.
class Outlet : public MidiOut {
 public:
  void attach(Synth* synth) {
    synth_ = synth;
    if (synth_ != nullptr) memory_.replay(*synth_);
  }
  void forget() { memory_.forget(); }
  void send(std::uint8_t status, std::uint8_t d1, std::uint8_t d2) override {
    memory_.note(status, d1, d2);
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
  ChannelMemory memory_;
};

// Everything the audio thread touches, behind one lock held briefly.
std::mutex lock;
Outlet outlet;
Sequencer sequencer(outlet);
Digital digital;
std::unique_ptr<Synth> synth;
std::array<float, 2 * kChunkFrames> music_buffer;
std::array<float, kChunkFrames> digital_buffer;
OutputStage output_stage;
int volume_percent = 100;
bool told_ran_away = false;  // said once for each sequence started
// The synth fetches the instruments of the music registered (the page's);
// the music's clock stands still until they are in.
bool awaiting_instruments = false;

// The synthesizer comes with the first music registered, or with a device as
// the engine starts when music is expected: never when the viewer plays none.
// Main thread, but for the loader while it runs.
Options engine_options;
bool engine_started = false;
bool synth_requested = false;
// A device's synth loads on a thread of its own, so the disclaimer and the
// title show meanwhile; the first music registered is prepared there too, and
// the music's clock stands still until then.
std::mutex loader_lock;
std::condition_variable loader_wakes;
std::thread loader;
bool synth_ready = false;                                // under loader_lock
std::vector<std::vector<xmi::Sequence>> waiting_images;  // under loader_lock
bool loader_stopping = false;                            // under loader_lock

void render_locked(float* out, std::size_t frames) {
  while (frames > 0) {
    const std::size_t n = std::min(frames, kChunkFrames);
    if (awaiting_instruments && synth->ready()) {
      awaiting_instruments = false;
      sequencer.hold(false);
    }
    sequencer.render(music_buffer.data(), n);
    std::fill(digital_buffer.begin(), digital_buffer.begin() + static_cast<std::ptrdiff_t>(n),
              0.0f);
    digital.render(digital_buffer.data(), n);
    mix(music_buffer.data(), digital_buffer.data(), out, n);
    output_stage.process(out, n);
    out += 2 * n;
    frames -= n;
  }
}

}  // namespace

void mix(const float* music, const float* digital_mono, float* out, std::size_t frames) {
  for (std::size_t i = 0; i < frames; ++i) {
    const float d = kDigitalGain * digital_mono[i];
    out[2 * i] = kMusicGain * music[2 * i] + d;
    out[2 * i + 1] = kMusicGain * music[2 * i + 1] + d;
  }
}

void set_volume(int percent) {
  const std::lock_guard<std::mutex> guard(lock);
  volume_percent = std::clamp(percent, 0, 100);
  output_stage.set_gain(static_cast<float>(volume_percent) / 100.0f);
}

int volume() {
  const std::lock_guard<std::mutex> guard(lock);
  return volume_percent;
}

namespace {

// What loading found, and why it is silent when it is (a whole line).
struct Loaded {
  std::unique_ptr<Synth> synth;
  std::string complaint;
};

Loaded load_synth(const std::string& named) {
  const std::string path = find_soundfont(named);
  Loaded loaded{std::make_unique<Synth>(path), ""};
  loaded.complaint = path.empty() ? _("quirvan: no General MIDI SoundFont found; music is silent. "
                                      "Install fluidr3mono-gm-soundfont or pass --soundfont=FILE\n")
                                  : loaded.synth->complaint();
  return loaded;
}

void complain(const std::string& complaint) {
  if (!complaint.empty()) std::fputs(complaint.c_str(), stderr);
}

std::string no_memory_for_the_music() {
  return _("quirvan: not enough memory for the music; music is silent\n");
}

// The music plays into the synth, or unheard without one, from the next
// rendered frame on.
void attach(std::unique_ptr<Synth> loaded) {
  const std::lock_guard<std::mutex> guard(lock);
  synth = std::move(loaded);
  outlet.attach(synth && synth->audible() ? synth.get() : nullptr);
  sequencer.hold(false);
}

// Out of memory for the synthesizer, or for the thread that loads it: the
// music goes on unheard, as with no SoundFont.
void give_up_the_synth() {
  complain(no_memory_for_the_music());
  attach(nullptr);
  const std::lock_guard<std::mutex> guard(loader_lock);
  waiting_images.clear();
  synth_ready = true;  // with no synth in place
}

void load_in_background(const std::string& named) {
  Loaded loaded;
  try {
    loaded = load_synth(named);
  } catch (const std::bad_alloc&) {
    loaded = {nullptr, no_memory_for_the_music()};
  }
  std::unique_lock<std::mutex> guard(loader_lock);
  // The first music, when the disclaimer has been answered; or the end.
  loader_wakes.wait(guard, [] { return !waiting_images.empty() || loader_stopping; });
  if (waiting_images.empty()) return;
  // Said once the viewer has music to play, never over the disclaimer.
  complain(loaded.complaint);
  while (!waiting_images.empty()) {
    std::vector<std::vector<xmi::Sequence>> images;
    images.swap(waiting_images);
    guard.unlock();
    // Out of memory, prepare() says so and leaves the synth silent.
    if (loaded.synth) {
      for (const auto& image : images) loaded.synth->prepare(image);
    }
    guard.lock();
  }
  // Attached before it is said ready: a registration that sees it ready finds it in place.
  attach(std::move(loaded.synth));
  synth_ready = true;
}

void start_loader() {
  synth_requested = true;
  {
    const std::lock_guard<std::mutex> guard(loader_lock);
    synth_ready = false;
    loader_stopping = false;
  }
  try {
    loader = std::thread(load_in_background, engine_options.soundfont);
  } catch (const std::system_error&) {
    give_up_the_synth();  // no room for the loader's stack, none for a synthesizer
  }
}

// At registration, before anything of it plays: the synth is loaded or asked for,
// and the image's instruments are read.
void prepare_synth(const std::vector<xmi::Sequence>& sequences) {
  if (!engine_started) return;
  if (engine_options.load_in_background) {
    if (!synth_requested) start_loader();
    const std::lock_guard<std::mutex> guard(loader_lock);
    if (!synth_ready) {
      waiting_images.push_back(sequences);
      loader_wakes.notify_one();
      return;
    }
  } else if (!synth_requested) {
    synth_requested = true;
    Loaded loaded = load_synth(engine_options.soundfont);
    complain(loaded.complaint);
    loaded.synth->prepare(sequences);
    attach(std::move(loaded.synth));
    return;
  }
  // Once ready the synth is in place, and only this thread replaces it.
  if (synth) synth->prepare(sequences);
}

}  // namespace

void start_engine(const Options& options) {
  stop_engine();
  engine_options = options;
  engine_started = true;
  if (!options.load_in_background) return;
  {
    // Port: notes played before the synth is ready would go unheard, and the
    // music would come in late in its bar; it waits for the synth instead.
    const std::lock_guard<std::mutex> guard(lock);
    sequencer.hold(true);
  }
  if (options.music_expected) start_loader();
}

void stop_engine() {
  {
    const std::lock_guard<std::mutex> guard(loader_lock);
    loader_stopping = true;
    loader_wakes.notify_one();
  }
  if (loader.joinable()) loader.join();
  waiting_images.clear();
  synth_ready = false;
  synth_requested = false;
  engine_started = false;
  std::unique_ptr<Synth> old;
  {
    const std::lock_guard<std::mutex> guard(lock);
    sequencer.stop();
    sequencer.hold(false);
    awaiting_instruments = false;
    digital = Digital{};
    outlet.attach(nullptr);
    outlet.forget();
    output_stage.reset();  // the next run starts from silence, at its volume
    old = std::move(synth);
  }
}

void render(float* out, std::size_t frames) {
  const AudioThreadScope audio_thread;
  const std::lock_guard<std::mutex> guard(lock);
  render_locked(out, frames);
}

void play_clip(std::vector<float> clip) {
  const std::lock_guard<std::mutex> guard(lock);
  digital.play(std::move(clip));
}

void digi_play(const std::uint8_t* samples, std::uint16_t count, int frequency) {
  play_clip(prepare_clip(samples, count, frequency));  // prepared outside the lock
}

void digi_stop() {
  const std::lock_guard<std::mutex> guard(lock);
  digital.stop();
}

std::uint16_t music_register(const std::uint8_t* image, std::uint32_t length) {
  // Port: parsing works on the caller's bytes at once, so the registered image
  // is our copy; the resident driver kept reading the program's buffer.
  std::vector<xmi::Sequence> sequences = xmi::parse_image(image, length);
  prepare_synth(sequences);
  const std::lock_guard<std::mutex> guard(lock);
  // Port: the music waits for instruments still on their way, so that its
  // first notes sound; the digital sound never waits.
  if (synth && synth->audible() && !synth->ready()) {
    awaiting_instruments = true;
    sequencer.hold(true);
  }
  sequencer.load(std::move(sequences));
  return 0;
}

void music_start(std::uint16_t sequence) {
  const std::lock_guard<std::mutex> guard(lock);
  sequencer.start(sequence);
  told_ran_away = false;
}

void music_stop() {
  const std::lock_guard<std::mutex> guard(lock);
  sequencer.stop();
}

void music_tick() {}

std::uint16_t music_status() {
  std::uint16_t status = 0;
  bool tell = false;
  {
    const std::lock_guard<std::mutex> guard(lock);
    status = sequencer.status();
    tell = sequencer.ran_away() && !told_ran_away;
    told_ran_away = told_ran_away || tell;
  }
  if (tell)
    std::fputs(_("quirvan: the music never waits (a loop with no time in it); it stops there\n"),
               stderr);
  return status;
}

}  // namespace audio
