// A recording stand-in for the machine under the system's timing, sound, flash
// and ticker routines: every platform call they make is logged as one line.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace fake {

// What dos_exit throws, so that a test can see the exit status.
struct Exit {
  int status;
};

struct Machine {
  std::vector<std::string> calls;    // driver and drawing calls in order
  std::deque<std::uint16_t> status;  // what 070Ch answers next (0 when empty)
  std::deque<int> rand_values;       // what dos_rand answers next (0 when empty)
  bool interrupts = true;
  unsigned long heap_limit = 1UL << 24;
  unsigned long heap_used = 0;
  int live_blocks = 0;
  std::function<void()> on_delay;        // a tick during a delay, for the flash
  std::vector<std::uint8_t> last_sound;  // the samples handed over at 0688h
  std::uint16_t last_sndlen = 0;
  std::int16_t last_frequency = 0;
};

Machine& machine();
// Resets the machine and every variable of the viewer's state to its initial value.
void reset();
// Opens `bytes` as the issue file Datos (closed again by reset).
void open_issue(std::vector<std::uint8_t> bytes);
// Calls whose line starts with `prefix`.
std::vector<std::string> calls_starting(const std::string& prefix);

// A test's name from a case's words.
inline std::string test_name(const char* words) {
  std::string name;
  for (const char* c = words; *c != 0; ++c) {
    const bool alnum =
        (*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9');
    name += alnum ? *c : '_';
  }
  return name;
}

}  // namespace fake
