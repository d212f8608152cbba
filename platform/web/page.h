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
// Draws 640 x 480 RGBA pixels on the canvas.
void draw(const std::uint8_t* rgba);
// True once the page has asked the viewer to stop (another issue was opened).
bool stop_requested();

// Starts pulling the mix; false when the page has no sound output.
bool start_audio();
void stop_audio();

// The page's General MIDI synthesizer, if it has one.
bool synth_available();
void synth_send(std::uint8_t status, std::uint8_t d1, std::uint8_t d2);
// Interleaved stereo; silence until the page's SoundFont has loaded.
void synth_render(float* out, std::size_t frames);
// Whether a voice still sounds.
bool synth_playing();

}  // namespace pc::web::page
