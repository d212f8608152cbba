// What the web backend asks of the page around it (web/quirvan-page.js): a
// canvas to draw on, a sleep that a key cuts short, the sound output and the
// synthesizer. Each is a few lines of JavaScript over the page's objects.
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

// Starts pulling the mix; false when the page has no sound output.
bool start_audio();
void stop_audio();

// The page's General MIDI synthesizer, if it has one.
bool synth_available();
// Fetches and loads the instruments, `count` (bank, program) pairs, that are
// not in yet; synth_ready() is false until they are (or have failed).
void synth_prepare(const int* presets, std::size_t count);
bool synth_ready();
void synth_send(std::uint8_t status, std::uint8_t d1, std::uint8_t d2);
// Interleaved stereo; silence until the synthesizer has loaded.
void synth_render(float* out, std::size_t frames);
// Whether a voice still sounds.
bool synth_playing();

}  // namespace pc::web::page
