// What the web backend asks of the page around it (web/quirvan-page.js): a
// canvas to draw on, a sleep that a key cuts short, and the sound output.
// Each is a few lines of JavaScript over the page's objects.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pc::web::page {

// Milliseconds on the browser's monotonic clock.
double now_ms();
// Gives the browser the thread for `ms` milliseconds, or until a key arrives.
void sleep(double ms);
// Gives the browser the thread until it has shown what the canvas holds.
void show_frame();
// Draws 640 x 480 RGBA pixels on the canvas.
void draw(const std::uint8_t* rgba);
// Tells the page which screen shows: graphics, or the text screen.
void set_screen(bool graphics);
// True once the page has asked the viewer to stop (another issue was opened).
bool stop_requested();

// Opens the page's sound output, where the mix is made; false when the page
// has none. The calls sent before it is ready wait for it, in order.
bool start_sound();
void stop_sound();
// One driver call, by name (web/quirvan-audio.js), with a copy of `length`
// bytes and one number.
void send_sound(const char* call, const std::uint8_t* bytes, std::size_t length, int value);
// The sequence status, as 070Ch answers it, after every call sent; -1 while
// some are still on their way.
int sound_status();

}  // namespace pc::web::page
