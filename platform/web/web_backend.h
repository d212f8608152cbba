// The web backend: the machine in a page. The canvas shows the visible page
// through the DAC (or the text screen), keys come from the page's keyboard
// events, the clock is the browser's, and every wait yields to the browser.
#pragma once

#include <memory>

#include "platform/backend.h"

namespace pc::web {

// With reduced flashing the picture follows the DAC gently (--reduced-flashing).
std::unique_ptr<Backend> make_web_backend(bool reduced_flashing);

}  // namespace pc::web
