// A message box of its own, before any window of the viewer's: what went
// wrong before the start, for a reader who started us from the desktop and
// sees no standard error.
#pragma once

#include <string>

namespace pc::window {

// Shows `text` under `title` and waits for its OK; false when no box could be shown.
bool show_message_box(const std::string& title, const std::string& text);

}  // namespace pc::window
