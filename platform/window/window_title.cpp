#include "platform/window/window_title.h"

#include <SDL.h>

#include <algorithm>

#include "platform/backend.h"
#include "platform/console_charset.h"

namespace pc::window {
namespace {

// How long the title says where a screenshot went.
constexpr std::uint64_t kMessageCycles = kPitHz * 4;

}  // namespace

void TitleMessages::say(SDL_Window* window, const std::string& message, std::uint64_t now) {
  if (window == nullptr || message.empty()) return;
  // The message is in the user's charset; the title takes UTF-8.
  SDL_SetWindowTitle(
      window, (std::string(kTitle) + " - " + utf8_from_codeset(message, locale_codeset())).c_str());
  until_ = std::max<std::uint64_t>(now + kMessageCycles, 1);
}

void TitleMessages::end_if_due(SDL_Window* window, std::uint64_t now) {
  if (until_ == 0 || now < until_) return;
  if (window != nullptr) SDL_SetWindowTitle(window, standing().c_str());
  until_ = 0;
}

void TitleMessages::set_standing(SDL_Window* window, const std::string& words) {
  standing_ = words;
  if (window != nullptr && until_ == 0) SDL_SetWindowTitle(window, standing().c_str());
}

std::string TitleMessages::standing() const {
  return standing_.empty() ? std::string(kTitle) : std::string(kTitle) + " - " + standing_;
}

}  // namespace pc::window
