// The viewer's variables, each under its own name, for the headless runner's
// state dumps.
#pragma once

#include <nlohmann/json.hpp>

nlohmann::json system_state();
