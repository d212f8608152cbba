// The JavaScript side of page.h. Module.quirvanPage is the page's object
// (web/quirvan-page.js); each function here only forwards to it.
#include "platform/web/page.h"

#include <emscripten.h>

// clang-format off
EM_JS(double, quirvan_page_now, (), { return performance.now(); });

EM_JS(void, quirvan_page_sleep, (double ms), {
  Asyncify.handleSleep(function(wake_up) { Module.quirvanPage.sleep(ms, wake_up); });
});

EM_JS(void, quirvan_page_show_frame, (), {
  Asyncify.handleSleep(function(wake_up) { Module.quirvanPage.showFrame(wake_up); });
});

EM_JS(void, quirvan_page_draw, (const std::uint8_t* rgba), {
  Module.quirvanPage.draw(HEAPU8.subarray(rgba, rgba + 640 * 480 * 4));
});

EM_JS(void, quirvan_page_set_screen, (int graphics), { Module.quirvanPage.setScreen(graphics !== 0); });

EM_JS(int, quirvan_page_stop_requested, (), { return Module.quirvanPage.stopRequested ? 1 : 0; });

EM_JS(int, quirvan_page_start_audio, (), {
  return Module.quirvanPage.startAudio(function(frames) {
    var at = Module._quirvan_web_render_audio(frames) >> 2;
    return HEAPF32.subarray(at, at + 2 * frames);
  }) ? 1 : 0;
});

EM_JS(void, quirvan_page_stop_audio, (), { Module.quirvanPage.stopAudio(); });

EM_JS(int, quirvan_page_synth_available, (), { return Module.quirvanPage.synth ? 1 : 0; });

EM_JS(void, quirvan_page_synth_prepare, (const int* presets, int count), {
  var pairs = [];
  for (var i = 0; i < count; ++i) pairs.push([HEAP32[(presets >> 2) + 2 * i], HEAP32[(presets >> 2) + 2 * i + 1]]);
  Module.quirvanPage.synth.prepare(pairs);
});

EM_JS(int, quirvan_page_synth_ready, (), { return Module.quirvanPage.synth.ready() ? 1 : 0; });

EM_JS(void, quirvan_page_synth_send, (int status, int d1, int d2), {
  Module.quirvanPage.synth.send(status, d1, d2);
});

EM_JS(void, quirvan_page_synth_render, (float* out, int frames), {
  Module.quirvanPage.synth.render(HEAPF32.subarray(out >> 2, (out >> 2) + 2 * frames), frames);
});
EM_JS(int, quirvan_page_synth_playing, (), { return Module.quirvanPage.synth.playing() ? 1 : 0; });
// clang-format on

namespace pc::web::page {

double now_ms() {
  return quirvan_page_now();
}
void sleep(double ms) {
  quirvan_page_sleep(ms);
}
void show_frame() {
  quirvan_page_show_frame();
}
void draw(const std::uint8_t* rgba) {
  quirvan_page_draw(rgba);
}
void set_screen(bool graphics) {
  quirvan_page_set_screen(graphics ? 1 : 0);
}
bool stop_requested() {
  return quirvan_page_stop_requested() != 0;
}
bool start_audio() {
  return quirvan_page_start_audio() != 0;
}
void stop_audio() {
  quirvan_page_stop_audio();
}
bool synth_available() {
  return quirvan_page_synth_available() != 0;
}
void synth_prepare(const int* presets, std::size_t count) {
  quirvan_page_synth_prepare(presets, static_cast<int>(count));
}
bool synth_ready() {
  return quirvan_page_synth_ready() != 0;
}
void synth_send(std::uint8_t status, std::uint8_t d1, std::uint8_t d2) {
  quirvan_page_synth_send(status, d1, d2);
}
void synth_render(float* out, std::size_t frames) {
  quirvan_page_synth_render(out, static_cast<int>(frames));
}
bool synth_playing() {
  return quirvan_page_synth_playing() != 0;
}

}  // namespace pc::web::page
