// The console of the page: DOS output goes to the text screen in the canvas.
#pragma once

#include "platform/web/text_screen.h"

namespace pc::web {

TextScreen& text_screen();

}  // namespace pc::web
