#include "platform/window/message_box.h"

#include <SDL.h>

namespace pc::window {

bool show_message_box(const std::string& title, const std::string& text) {
  // SDL shows it without its video started and without a window to belong to.
  return SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title.c_str(), text.c_str(), nullptr) == 0;
}

}  // namespace pc::window
