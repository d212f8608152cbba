// FluidSynth behind the MIDI messages: no audio driver of its own, pulled by
// the mixer, one core so every run renders the same samples. Samples are read
// per instrument, on the thread that registers the music, never on the one
// that renders it.
#include "platform/audio/synth.h"

#include <dlfcn.h>
#include <fluidsynth.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>
#include <set>
#include <utility>

#include "i18n/translate.h"
#include "platform/audio/audio.h"
#include "platform/audio/fluid_midi.h"
#include "platform/audio/library_log.h"
#include "platform/audio/selections.h"
#include "platform/memory.h"

namespace audio {
namespace {

constexpr double kSynthGain = 0.5;
// Port: FluidSynth does not survive every failed allocation (its lists take
// what malloc gives unchecked), so under an address-space limit it is given
// work only with room to spare: twice what the synthesizer and a SoundFont's
// directory took here (16 MiB with FluidR3, either form), and three times
// what the largest instrument took (5 MiB).
constexpr std::size_t kLoadRoom = std::size_t{32} << 20;
constexpr std::size_t kInstrumentRoom = std::size_t{16} << 20;

std::atomic<std::uint64_t> reads_total{0};
std::atomic<std::uint64_t> reads_on_audio_thread{0};
thread_local bool on_audio_thread = false;

// A whole-file sample load runs OpenMP with a thread per core for one moment
// of decoding; one thread does it here. The library is whatever FluidSynth
// brought in, so it is looked up rather than linked.
void one_openmp_thread() {
  using SetThreads = void (*)(int);
  static const auto set = reinterpret_cast<SetThreads>(dlsym(RTLD_DEFAULT, "omp_set_num_threads"));
  if (set != nullptr) set(1);  // per thread: each loading thread sets its own
}

// The file callbacks of our loader: plain stdio, counted.
void* open_file(const char* name) {
  return std::fopen(name, "rb");
}
int read_file(void* buffer, fluid_long_long_t count, void* handle) {
  reads_total.fetch_add(1, std::memory_order_relaxed);
  if (on_audio_thread) reads_on_audio_thread.fetch_add(1, std::memory_order_relaxed);
  const auto wanted = static_cast<std::size_t>(count);
  return std::fread(buffer, 1, wanted, static_cast<std::FILE*>(handle)) == wanted ? FLUID_OK
                                                                                  : FLUID_FAILED;
}
int seek_file(void* handle, fluid_long_long_t offset, int origin) {
  return fseeko(static_cast<std::FILE*>(handle), static_cast<off_t>(offset), origin) == 0
             ? FLUID_OK
             : FLUID_FAILED;
}
fluid_long_long_t tell_file(void* handle) {
  return static_cast<fluid_long_long_t>(ftello(static_cast<std::FILE*>(handle)));
}
int close_file(void* handle) {
  return std::fclose(static_cast<std::FILE*>(handle)) == 0 ? FLUID_OK : FLUID_FAILED;
}

}  // namespace

struct Synth::Engine {
  fluid_settings_t* settings = nullptr;
  fluid_synth_t* synth = nullptr;
  int font = FLUID_FAILED;
  std::set<std::pair<int, int>> pinned;
  ~Engine() {
    if (synth != nullptr) delete_fluid_synth(synth);
    if (settings != nullptr) delete_fluid_settings(settings);
  }
};

Synth::Synth(const std::string& soundfont_path) {
  if (soundfont_path.empty()) return;
  if (pc::address_space_for(kLoadRoom)) {
    try {
      load(soundfont_path);
      return;
    } catch (const std::bad_alloc&) {
      engine_.reset();
    }
  }
  complaint_ =
      i18n::format(_("quirvan: not enough memory to load the SoundFont %s; music is silent\n"),
                   soundfont_path.c_str());
}

void Synth::load(const std::string& soundfont_path) {
  // Our own messages say what failed; the libraries' would repeat them.
  route_library_messages();
  auto engine = std::make_unique<Engine>();
  engine->settings = new_fluid_settings();
  if (engine->settings == nullptr) return;
  fluid_settings_setnum(engine->settings, "synth.sample-rate", kSampleRate);
  // Only the instruments that the music uses are read, and kept by prepare().
  fluid_settings_setint(engine->settings, "synth.dynamic-sample-loading", 1);
  fluid_settings_setint(engine->settings, "synth.lock-memory", 0);
  fluid_settings_setint(engine->settings, "synth.cpu-cores", 1);
  // FluidSynth's default 0.2 leaves a lone melody some 30 dB under the sound effects.
  fluid_settings_setnum(engine->settings, "synth.gain", kSynthGain);
  fluid_settings_setint(engine->settings, "synth.reverb.active", 1);
  fluid_settings_setint(engine->settings, "synth.chorus.active", 1);
  engine->synth = new_fluid_synth(engine->settings);
  if (engine->synth == nullptr) return;
  fluid_sfloader_t* loader = new_fluid_defsfloader(engine->settings);
  if (loader != nullptr) {
    fluid_sfloader_set_callbacks(loader, open_file, read_file, seek_file, tell_file, close_file);
    fluid_synth_add_sfloader(engine->synth, loader);  // tried before the built-in one
  }
  one_openmp_thread();
  // No preset reset: it would read program 0 and the drum kit on every
  // channel; prepare() gives program 0 only where a song needs it.
  engine->font = fluid_synth_sfload(engine->synth, soundfont_path.c_str(), 0);
  if (engine->font == FLUID_FAILED) {
    complaint_ = i18n::format(_("quirvan: cannot load the SoundFont %s; music is silent\n"),
                              soundfont_path.c_str());
    return;
  }
  engine_ = std::move(engine);
}

Synth::~Synth() = default;

void Synth::starve() {
  if (starved_.exchange(true)) return;
  std::fputs(_("quirvan: not enough memory for the SoundFont's instruments; music is silent\n"),
             stderr);
}

void Synth::prepare(const std::vector<xmi::Sequence>& sequences) {
  if (!engine_ || starved_) return;
  try {
    prepare_instruments(sequences);
  } catch (const std::bad_alloc&) {
    starve();
  }
}

void Synth::prepare_instruments(const std::vector<xmi::Sequence>& sequences) {
  one_openmp_thread();
  const Selections wanted = selections_of(sequences);
  fluid_synth_t* s = engine_->synth;
  const auto pin = [&](int bank, int program) {
    if (starved_) return true;  // nothing more is asked of it
    if (engine_->pinned.count({bank, program}) != 0) return true;
    if (!pc::address_space_for(kInstrumentRoom)) {
      starve();
      return true;
    }
    if (fluid_synth_pin_preset(s, engine_->font, bank, program) != FLUID_OK) return false;
    engine_->pinned.insert({bank, program});
    return true;
  };
  for (const auto& [bank, program] : wanted.presets) {
    // A missing instrument sounds as FluidSynth's stand-in for it: keep that one.
    if (pin(bank, program)) continue;
    if (bank == kDrumBank) {
      pin(kDrumBank, 0);
    } else if (!pin(0, program)) {
      pin(0, 0);
    }
  }
  for (int channel = 0; channel < 16 && !starved_; ++channel) {
    const auto index = static_cast<std::size_t>(channel);
    if (!wanted.plays_unprogrammed[index] || has_program_[index].load()) continue;
    pin(channel == kDrumChannel ? kDrumBank : 0, 0);
    if (starved_) break;
    // As the General MIDI reset leaves it; the sequencer's own changes come after.
    fluid_synth_program_change(s, channel, 0);
    has_program_[index] = true;
  }
}

// prepare() has read every instrument by the time it returns.
bool Synth::ready() const {
  return true;
}

void Synth::send(std::uint8_t status, std::uint8_t d1, std::uint8_t d2) {
  // Starved, a program change would read an instrument here, on the audio thread.
  if (!engine_ || starved_) return;
  quiet_.wake();
  if ((status & 0xF0) == 0xC0) has_program_[static_cast<std::size_t>(status & 0x0F)] = true;
  send_to_fluidsynth(engine_->synth, status, d1, d2);
}

void Synth::render(float* out, std::size_t frames) {
  if (!engine_ || starved_ || quiet_.asleep()) {
    std::fill(out, out + 2 * frames, 0.0f);
    return;
  }
  fluid_synth_write_float(engine_->synth, static_cast<int>(frames), out, 0, 2, out, 1, 2);
  quiet_.rendered(out, frames, fluid_synth_get_active_voice_count(engine_->synth) > 0);
}

AudioThreadScope::AudioThreadScope() : was_(on_audio_thread) {
  on_audio_thread = true;
}
AudioThreadScope::~AudioThreadScope() {
  on_audio_thread = was_;
}

SoundFontReads soundfont_reads() {
  return {reads_total.load(), reads_on_audio_thread.load()};
}

}  // namespace audio
