// The cost of one presented frame, for each way the window can show it, at
// scale 1 and 2 and fit in windows of no whole multiple (1000 x 750, and
// 1920 x 1080 as a full HD screen): the visual page through a DAC that
// changed, as in the menu whose palette turns every tick. Needs a display ($DISPLAY; under Xvfb
// without a GPU the renderer is Mesa's software GL). The process's CPU time
// counts, the GL rasteriser threads included.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

#include "platform/backend.h"
#include "platform/dac.h"
#include "platform/machine.h"
#include "platform/window/window_backend.h"

namespace {

// `fit_width` x `fit_height` with fit scaling, or state.range(0) x 640 x 480.
void PresentFrame(benchmark::State& state, pc::window::PresentPath path, int fit_width = 0,
                  int fit_height = 0) {
  if (std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr) {
    state.SkipWithError("no display; run under Xvfb (see bench/window/measure.sh)");
    return;
  }
  pc::WindowOptions options;
  options.path = path;
  if (fit_width > 0) {
    options.fit = true;
    options.remembered = pc::window::SavedWindow{fit_width, fit_height, false};
  } else {
    options.scale = static_cast<int>(state.range(0));
  }
  const std::unique_ptr<pc::Backend> backend = pc::make_window_backend(options);
  pc::set_backend(backend.get());
  if (!backend->open_display(pc::DisplayMode::vga256)) {
    state.SkipWithError("cannot open a window");
    pc::set_backend(nullptr);
    return;
  }
  auto& page = pc::video().pages[0];
  for (std::size_t i = 0; i < page.size(); ++i) page[i] = static_cast<std::uint8_t>(i % 251);
  pc::video().touch();
  int turn = 0;
  for (auto _ : state) {
    // One palette step, as the tick handler makes it.
    for (int entry = 0; entry < 256; ++entry) {
      const int v = (entry + turn) & 0x3F;
      pc::dac().set(entry, v, 63 - v, (v * 3) & 0x3F);
    }
    ++turn;
    backend->present(true);
    backend->poll_input();
  }
  backend->close_display();
  pc::set_backend(nullptr);
}

void Surface(benchmark::State& state) {
  PresentFrame(state, pc::window::PresentPath::surface);
}
void Renderer(benchmark::State& state) {
  PresentFrame(state, pc::window::PresentPath::renderer);
}
void SurfaceFit(benchmark::State& state) {
  PresentFrame(state, pc::window::PresentPath::surface, static_cast<int>(state.range(0)),
               static_cast<int>(state.range(1)));
}
BENCHMARK(Surface)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();
BENCHMARK(SurfaceFit)
    ->Args({1000, 750})
    ->Args({1920, 1080})
    ->Unit(benchmark::kMicrosecond)
    ->MeasureProcessCPUTime();
BENCHMARK(Renderer)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

}  // namespace

BENCHMARK_MAIN();
