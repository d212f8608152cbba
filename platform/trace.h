// --trace=FILE: one line per event, each beginning with the timer period count.
#pragma once

#include <string_view>

namespace pc {

bool tracing();
// Writes "tick=N " and then `fields` and a line end, when tracing.
void trace(std::string_view fields);

}  // namespace pc
