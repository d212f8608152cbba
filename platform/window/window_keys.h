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
  alt_code,           // Alt with a typing key: 0 and its code, unless its text says AltGr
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

// SDL reports a key press and then, in the same batch, the text it typed.
// The keyboard buffer gets one of the two: the text of a key that gave bytes
// or a window action of its own is not typed as well.
class KeyEvents {
 public:
  // A key pressed: the window's own action it stands for, or none.
  KeyKind press(int keycode, unsigned modifiers);
  // The text typed, unless the key that typed it stood for itself.
  void text(std::string_view utf8);
  // The batch is over (another event came, or none is waiting): an Alt code
  // whose text never came is due now, and later text is nobody's key's.
  void settle();
  // The bytes for the keyboard buffer since the last take, in order.
  std::vector<std::uint8_t> take();

 private:
  std::vector<std::uint8_t> ready_;
  bool text_taken_ = false;
  std::uint8_t alt_code_ = 0;  // waiting for its text
  char32_t alt_key_ = 0;       // the key's own character, unshifted
  bool alt_shifted_ = false;
};

}  // namespace pc::window
