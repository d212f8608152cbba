// The machine's state as the headless runner's "state" command writes it.
#pragma once

#include <nlohmann/json.hpp>

namespace pc {

// The system's variables, by their own names; registered by the executable.
void set_state_provider(nlohmann::json (*provider)());
// tick, mode, visual_page, dac, tick_handler_installed and vars.
nlohmann::json machine_state();

}  // namespace pc
