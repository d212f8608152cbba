// The conversions build runs on an author's files. A refused MIDI file must be
// refused at once: its size is judged before anything is allocated for it.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <stdexcept>
#include <vector>

#include "authoring/issue_file.h"
#include "authoring/midi.h"
#include "authoring/title.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

void put32(Bytes& out, std::size_t at, std::uint32_t v) {
  for (int k = 0; k < 4; ++k)
    out[at + static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(v >> (8 * k));
}

// A 24-bit BMP of 640 x 480, a gradient in two directions.
Bytes gradient_bmp() {
  Bytes bmp(54 + 640 * 480 * 3, 0);
  bmp[0] = 'B';
  bmp[1] = 'M';
  put32(bmp, 10, 54);
  put32(bmp, 14, 40);
  put32(bmp, 18, 640);
  put32(bmp, 22, 480);
  bmp[26] = 1;
  bmp[28] = 24;
  for (std::size_t i = 0; i < 640 * 480; ++i) {
    bmp[54 + 3 * i] = static_cast<std::uint8_t>(i / 640 * 255 / 479);
    bmp[54 + 3 * i + 1] = static_cast<std::uint8_t>(i % 640 * 255 / 639);
    bmp[54 + 3 * i + 2] = 200;
  }
  return bmp;
}

void BM_TitleWithErrorDiffusion(benchmark::State& state) {
  const Bytes bmp = gradient_bmp();
  authoring::TitleOptions options;
  options.dither = state.range(0) != 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(authoring::convert_title(bmp, "t.bmp", options));
  }
}
BENCHMARK(BM_TitleWithErrorDiffusion)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// 44 bytes: one delay of 0FFFFFFFh ticks of a quarter each at the slowest tempo.
void BM_AbsurdMidiIsRefused(benchmark::State& state) {
  const Bytes mid = {'M',  'T',  'h',  'd',  0,    0,    0,    6, 0,    0,    0,
                     1,    0,    1,    'M',  'T',  'r',  'k',  0, 0,    0,    22,
                     0,    0xFF, 0x51, 3,    0xFF, 0xFF, 0xFF, 0, 0x90, 60,   100,
                     0xFF, 0xFF, 0xFF, 0x7F, 0x80, 60,   0,    0, 0xFF, 0x2F, 0};
  for (auto _ : state) {
    try {
      benchmark::DoNotOptimize(authoring::xmi_events_from_smf(mid, "slow.mid"));
      state.SkipWithError("the file was not refused");
    } catch (const std::runtime_error&) {
    }
  }
}
BENCHMARK(BM_AbsurdMidiIsRefused)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
