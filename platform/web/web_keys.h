// Keys pressed in the page (a KeyboardEvent's `key` and its modifiers), turned
// into what the PC's BIOS put into its keyboard buffer. Pure: no browser needed.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/key_action.h"

namespace pc::web {

// KeyboardEvent modifier bits, as the page passes them.
constexpr unsigned kShift = 1;
constexpr unsigned kCtrl = 2;
constexpr unsigned kAlt = 4;
constexpr unsigned kMeta = 8;

enum class KeyKind {
  none,               // the browser's: the page lets it through
  bytes,              // the key's bytes go into the keyboard buffer
  toggle_fullscreen,  // Alt+Enter, as in the window
  show_keys,          // ?: the page's list of keys
};
using KeyAction = BasicKeyAction<KeyKind>;

// `key` is KeyboardEvent.key in UTF-8: a key name ("Enter", "ArrowUp", "F10")
// or the one character the key types.
KeyAction translate_key(std::string_view key, unsigned modifiers);

}  // namespace pc::web
