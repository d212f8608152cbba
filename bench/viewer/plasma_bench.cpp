// The plasma's one-off cost at start-up: the reader waits behind the caption for it.
#include <benchmark/benchmark.h>

#include "display/plasma.h"
#include "platform/backend.h"
#include "platform/dos.h"
#include "viewer/estado.h"

namespace {

class StillBackend : public pc::Backend {
 public:
  bool open_display(pc::DisplayMode) override { return true; }
  void close_display() override {}
  void present(bool) override {}
  std::uint64_t now() override { return 0; }
  void wait(pc::WaitReason, std::uint64_t) override {}
  void poll_input() override {}
  void delay_ms(unsigned) override {}
};

void BM_Iniciar_Plasma(benchmark::State& state) {
  static StillBackend backend;
  pc::set_backend(&backend);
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
