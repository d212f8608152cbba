// The JavaScript side of page.h. Module.quirvanPage is the page's object
// (web/quirvan-page.js); each function here only forwards to it.
#include "platform/web/page.h"

#include <emscripten.h>

// clang-format off
EM_JS(double, quirvan_page_now, (), { return performance.now(); });

// Asyncify unwinds the C++ stack, lets the browser run, and rewinds the stack when wake_up is
// called, so to the caller this looks like a plain blocking call. Without that call the viewer
// never resumes.
EM_JS(void, quirvan_page_sleep, (double ms), {
  Asyncify.handleSleep(function(wake_up) { Module.quirvanPage.sleep(ms, wake_up); });
});

EM_JS(void, quirvan_page_show_frame, (), {
  Asyncify.handleSleep(function(wake_up) { Module.quirvanPage.showFrame(wake_up); });
});

// subarray gives a view of the module's memory and not a copy: the 1,228,800 bytes are the
// caller's, and hold this picture only until it writes there again.
EM_JS(void, quirvan_page_draw, (const std::uint8_t* rgba), {
  Module.quirvanPage.draw(HEAPU8.subarray(rgba, rgba + 640 * 480 * 4));
});

EM_JS(void, quirvan_page_set_screen, (int graphics), { Module.quirvanPage.setScreen(graphics !== 0); });

EM_JS(int, quirvan_page_stop_requested, (), { return Module.quirvanPage.stopRequested ? 1 : 0; });

EM_JS(int, quirvan_page_start_sound, (), { return Module.quirvanPage.sound.start() ? 1 : 0; });

EM_JS(void, quirvan_page_stop_sound, (), { Module.quirvanPage.sound.stop(); });

// slice copies the bytes, so the caller may reuse its buffer as soon as this returns, even if the
// call waits its turn. With null `bytes` the page gets null, whatever `length` says.
EM_JS(void, quirvan_page_send_sound, (const char* call, const std::uint8_t* bytes, int length, int value), {
  Module.quirvanPage.sound.send(UTF8ToString(call), bytes ? HEAPU8.slice(bytes, bytes + length) : null, value);
});

EM_JS(int, quirvan_page_sound_status, (), { return Module.quirvanPage.sound.status(); });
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
bool start_sound() {
  return quirvan_page_start_sound() != 0;
}
void stop_sound() {
  quirvan_page_stop_sound();
}
void send_sound(const char* call, const std::uint8_t* bytes, std::size_t length, int value) {
  quirvan_page_send_sound(call, bytes, static_cast<int>(length), value);
}
int sound_status() {
  return quirvan_page_sound_status();
}

}  // namespace pc::web::page
