/*
 * Gathers the machine's clock, display, DAC and tick handler state into one JSON object, and adds
 * under vars whatever the registered provider returns. The provider is called anew for each
 * snapshot, not when it is set.
 */
#include "platform/state.h"

#include "platform/backend.h"
#include "platform/dac.h"
#include "platform/machine.h"
#include "platform/pic.h"

namespace pc {

namespace {
nlohmann::json (*state_provider)() = nullptr;

const char* mode_name(DisplayMode mode) {
  switch (mode) {
    case DisplayMode::vga256:
      return "256";
    case DisplayMode::vga16:
      return "16";
    case DisplayMode::text:
      break;
  }
  return "text";
}
}  // namespace

void set_state_provider(nlohmann::json (*provider)()) {
  state_provider = provider;
}

nlohmann::json machine_state() {
  nlohmann::json state = nlohmann::json::object();
  // Whole ticks only: the division drops the part of a tick already run, which cycle still shows.
  state["tick"] = backend().now() / kCyclesPerTick;
  state["cycle"] = backend().now();
  state["mode"] = mode_name(display_mode());
  state["visual_page"] = video().visual_page;
  nlohmann::json entries = nlohmann::json::array();
  // Each entry becomes an array of three, red, green, blue, in the DAC's own values, not widened
  // to 8 bits.
  for (const Rgb6& e : dac().entries()) entries.push_back({e.r, e.g, e.b});
  state["dac"] = std::move(entries);
  state["tick_handler_installed"] = tick_handler_installed();
  state["vars"] = state_provider ? state_provider() : nlohmann::json::object();
  return state;
}

}  // namespace pc
