// Drawing speed of the operations the viewer repeats.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/graphics/graphics_fixture.h"

namespace {

support::StillBackend backend;

void open() {
  // The static initialiser runs once, so the benchmarks share one graphics session; without it
  // there is nothing to time, hence the abort.
  static const bool opened = graphics_test::open_graphics(backend);
  if (!opened) std::abort();
}

void FullScreenPutImage(benchmark::State& state) {
  open();
  // Four header bytes, then one byte per pixel: 4 + 307200 in all.
  std::vector<std::uint8_t> image(4 + 640 * 480);
  getimage(0, 0, 639, 479, image.data());
  for (auto _ : state) putimage(0, 0, image.data(), COPY_PUT);
}
BENCHMARK(FullScreenPutImage);

void TickerStep(benchmark::State& state) {
  open();
  std::vector<std::uint8_t> strip(4 + 640 * 12);
  getimage(0, 3, 639, 14, strip.data());
  settextstyle(DEFAULT_FONT, HORIZ_DIR, 0);
  settextjustify(LEFT_TEXT, TOP_TEXT);
  for (auto _ : state) {
    // Putting the saved rows 3 to 14 back wipes the last text, so each pass draws on the same
    // background.
    putimage(0, 3, strip.data(), COPY_PUT);
    outtextxy(300, 4, "Una frase que pasa por arriba de la pantalla, de derecha a izquierda.");
  }
}
BENCHMARK(TickerStep);

void EmbossedCaption(benchmark::State& state) {
  open();
  settextjustify(LEFT_TEXT, TOP_TEXT);
  for (auto _ : state) {
    settextstyle(COMPLEX_FONT, HORIZ_DIR, 0);
    setusercharsize(1, 2, 1, 2);
    for (int layer = 0; layer < 3; ++layer) {
      // Colours 193, 194 and 195 go at (28, 8), (29, 9) and (30, 10); the last lies on top.
      setcolor(193 + layer);
      outtextxy(30 - 2 + layer, 10 - 2 + layer, "Noticias y m\xA3sica del mes");
    }
  }
}
BENCHMARK(EmbossedCaption);

void ArticlePage(benchmark::State& state) {
  open();
  settextstyle(DEFAULT_FONT, HORIZ_DIR, 0);
  settextjustify(LEFT_TEXT, TOP_TEXT);
  const std::string line(74, 'a');
  for (auto _ : state) {
    // Rows start at y 50, 60 and so on down to 450.
    for (int n = 0; n < 41; ++n) outtextxy(24, n * 10 + 50, line.c_str());
  }
}
BENCHMARK(ArticlePage);

}  // namespace

BENCHMARK_MAIN();
