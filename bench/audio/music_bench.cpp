// One second of music synthesised and mixed, with a sound effect on top:
// realtime_fraction is the processor time it takes per second of audio. Busy
// music, and a sequence that never waits (a loop with no time in it) started
// afresh every second.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/audio/mixer.h"
#include "platform/audio/soundfont.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr int kPullFrames = 1050;  // 42 pulls a second, about what the device asks

Bytes chunk(const char* id, const Bytes& body) {
  Bytes out(id, id + 4);
  const auto n = static_cast<std::uint32_t>(body.size());
  for (int shift : {24, 16, 8, 0}) out.push_back(static_cast<std::uint8_t>(n >> shift));
  out.insert(out.end(), body.begin(), body.end());
  if (body.size() % 2 == 1) out.push_back(0);
  return out;
}

// One sequence, as a bare FORM XMID.
Bytes bare_form(const Bytes& events) {
  Bytes form = {'X', 'M', 'I', 'D'};
  const Bytes evnt = chunk("EVNT", events);
  form.insert(form.end(), evnt.begin(), evnt.end());
  return chunk("FORM", form);
}

// Eight channels of chords, a new one every eighth of a second, forever: more
// voices at once than the issue's own music holds.
Bytes busy_music() {
  Bytes events;
  for (std::uint8_t ch = 0; ch < 8; ++ch) {
    events.insert(events.end(),
                  {static_cast<std::uint8_t>(0xC0 | ch), static_cast<std::uint8_t>(ch * 8)});
  }
  events.insert(events.end(), {0xB0, 116, 0});  // FOR 0
  for (int step = 0; step < 8; ++step) {
    for (std::uint8_t ch = 0; ch < 8; ++ch) {
      for (std::uint8_t k = 0; k < 3; ++k) {
        const auto key = static_cast<std::uint8_t>(48 + ch * 3 + step + k * 4);
        events.insert(events.end(), {static_cast<std::uint8_t>(0x90 | ch), key, 90, 20});
      }
    }
    events.push_back(15);
  }
  events.insert(events.end(), {0xB0, 117, 127, 0xFF, 0x2F, 0x00});
  return bare_form(events);
}

// FOR for ever around a program change and a note of no length, then NEXT.
Bytes never_waits() {
  return bare_form({0xB0, 116, 0, 0xC0, 0, 0x90, 60, 100, 0, 0xB0, 117, 127, 0xFF, 0x2F, 0});
}

void MusicSecond(benchmark::State& state, Bytes (*music)(), bool start_each_second) {
  if (audio::find_soundfont("").empty()) {
    state.SkipWithError("no General MIDI SoundFont installed; skipped");
    return;
  }
  // The engine itself, as the audio device pulls it: a headless run without a
  // WAV file would sequence the music without synthesising it.
  audio::start_engine({});
  const Bytes image = music();
  audio::music_register(image.data(), static_cast<std::uint32_t>(image.size()));
  audio::music_start(0);
  const std::vector<std::uint8_t> sound(11025, 200);
  std::vector<float> out(2 * kPullFrames);
  for (auto _ : state) {
    if (start_each_second) audio::music_start(0);
    audio::digi_play(sound.data(), static_cast<std::uint16_t>(sound.size()), 11025);
    for (int done = 0; done < audio::kSampleRate; done += kPullFrames) {
      audio::render(out.data(), kPullFrames);
    }
    benchmark::DoNotOptimize(out.data());
  }
  audio::shutdown();
  state.SetItemsProcessed(state.iterations() * audio::kSampleRate);
  state.counters["realtime_fraction"] =
      benchmark::Counter(static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK_CAPTURE(MusicSecond, busy, busy_music, false)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(MusicSecond, never_waits, never_waits, true)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
