#include "platform/window/message_box.h"

#include <SDL.h>

#include "platform/console_charset.h"

namespace pc::window {

bool show_message_box(const std::string& title, const std::string& text) {
  // SDL shows it without its video started and without a window to belong to.
  // The words come in the user's charset; SDL takes UTF-8.
  const std::string& codeset = locale_codeset();
  return SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, utf8_from_codeset(title, codeset).c_str(),
                                  utf8_from_codeset(text, codeset).c_str(), nullptr) == 0;
}

}  // namespace pc::window
