// The plasma's one-off cost at start-up: the reader waits behind the caption for it.
#include <benchmark/benchmark.h>

#include "display/plasma.h"
#include "platform/backend.h"
#include "platform/dos.h"
#include "platform/power.h"
#include "tests/support/still_backend.h"
#include "viewer/estado.h"

namespace {

using support::StillBackend;

void BM_Iniciar_Plasma(benchmark::State& state) {
  static StillBackend backend;
  pc::set_backend(&backend);
  pc::power_on();
  B256C = 1;
  unsigned seed = 1;
  for (auto _ : state) {
    dos_srand(seed++);
    Iniciar_Plasma();
    benchmark::DoNotOptimize(Plasma[4]);
    farfree(Plasma);
    Plasma = nullptr;
  }
  state.SetItemsProcessed(state.iterations() * 640 * 480);
}
BENCHMARK(BM_Iniciar_Plasma)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
