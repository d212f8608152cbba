// The functions of synth_scope.h are the mixer module's imports, which the
// script that instantiates it gives (web/quirvan-mixer.js).
#include "platform/web/synth_scope.h"

// #name makes the import's name from the function's own, so the two cannot drift apart. The script
// must supply each under "env", or the module does not instantiate.
#define QUIRVAN_IMPORT(name) __attribute__((import_module("env"), import_name(#name)))

extern "C" {
QUIRVAN_IMPORT(quirvan_synth_available) int quirvan_synth_available();
QUIRVAN_IMPORT(quirvan_synth_prepare) void quirvan_synth_prepare(const int* presets, int count);
QUIRVAN_IMPORT(quirvan_synth_ready) int quirvan_synth_ready();
QUIRVAN_IMPORT(quirvan_synth_send) void quirvan_synth_send(int status, int d1, int d2);
// `out` reaches the script as a plain number, a byte offset into the module's memory, where the
// floats are to be written.
QUIRVAN_IMPORT(quirvan_synth_render) void quirvan_synth_render(float* out, int frames);
QUIRVAN_IMPORT(quirvan_synth_playing) int quirvan_synth_playing();
}

namespace pc::web::synth_scope {

bool available() {
  return quirvan_synth_available() != 0;
}
void prepare(const int* presets, std::size_t count) {
  quirvan_synth_prepare(presets, static_cast<int>(count));
}
bool ready() {
  return quirvan_synth_ready() != 0;
}
// The three bytes widen to int without a sign, so a status of 0x90 arrives as 144.
void send(std::uint8_t status, std::uint8_t d1, std::uint8_t d2) {
  quirvan_synth_send(status, d1, d2);
}
void render(float* out, std::size_t frames) {
  quirvan_synth_render(out, static_cast<int>(frames));
}
bool playing() {
  return quirvan_synth_playing() != 0;
}

}  // namespace pc::web::synth_scope
