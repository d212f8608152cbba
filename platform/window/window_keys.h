// Key presses and typed text in the window, turned into what the PC's BIOS put
// into its keyboard buffer. Pure functions: they need no display.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/key_action.h"

namespace pc::window {

enum class KeyKind {
  none,               // nothing for the system (printable keys come as text)
  bytes,              // the key's bytes go into the keyboard buffer
  toggle_fullscreen,  // Alt+Enter: the window's own
  screenshot,         // F12: the window's own
  record,             // Shift+F12: start or stop recording a video
  switch_scaling,     // Ctrl+F11: integer or fit
  mute,               // Ctrl+0
  volume_down,        // Ctrl+Minus
  volume_up,          // Ctrl+Plus (or Ctrl+=, its key unshifted)
};
using KeyAction = BasicKeyAction<KeyKind>;

// `keycode` is an SDL_Keycode, `modifiers` its SDL_Keymod bits.
KeyAction translate_key(int keycode, unsigned modifiers);

// Typed text (UTF-8) as code page 437 bytes; characters that have no code page
// 437 form, control characters and malformed sequences are dropped.
std::vector<std::uint8_t> text_to_cp437(std::string_view utf8);

}  // namespace pc::window
