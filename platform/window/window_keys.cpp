#include "platform/window/window_keys.h"

#include <SDL_keyboard.h>

#include "platform/cp437.h"
#include "platform/scan_codes.h"

namespace pc::window {
namespace {

constexpr auto byte = &KeyAction::byte;
constexpr auto window_only = &KeyAction::own;

// The cursor block's keys, by their plain codes; 0 for another key.
std::uint8_t cursor_key(SDL_Keycode key) {
  switch (key) {
    case SDLK_UP:
      return scan::kUp;
    case SDLK_DOWN:
      return scan::kDown;
    case SDLK_LEFT:
      return scan::kLeft;
    case SDLK_RIGHT:
      return scan::kRight;
    case SDLK_PAGEUP:
      return scan::kPgUp;
    case SDLK_PAGEDOWN:
      return scan::kPgDn;
    case SDLK_HOME:
      return scan::kHome;
    case SDLK_END:
      return scan::kEnd;
    case SDLK_INSERT:
      return scan::kIns;
    case SDLK_DELETE:
      return scan::kDel;
    default:
      return 0;
  }
}

// The keypad's keys as the cursor block, by their plain codes; 0 for another key.
std::uint8_t keypad_cursor_key(SDL_Keycode key) {
  switch (key) {
    case SDLK_KP_7:
      return scan::kHome;
    case SDLK_KP_8:
      return scan::kUp;
    case SDLK_KP_9:
      return scan::kPgUp;
    case SDLK_KP_4:
      return scan::kLeft;
    case SDLK_KP_6:
      return scan::kRight;
    case SDLK_KP_1:
      return scan::kEnd;
    case SDLK_KP_2:
      return scan::kDown;
    case SDLK_KP_3:
      return scan::kPgDn;
    case SDLK_KP_0:
      return scan::kIns;
    case SDLK_KP_PERIOD:
      return scan::kDel;
    default:
      return 0;
  }
}

// What the BIOS gave for the key held so. A key it dropped gives no bytes,
// and the text the desktop types for it (a keypad digit) is not typed either.
KeyAction held(std::uint8_t plain, scan::Held modifiers) {
  const scan::BiosKey key = scan::held_key(plain, modifiers);
  if (key.given()) return KeyAction::of(key);
  KeyAction dropped;
  dropped.kind = KeyAction::Kind::bytes;
  return dropped;
}

}  // namespace

KeyAction translate_key(int keycode, unsigned modifiers) {
  const bool alt = (modifiers & KMOD_ALT) != 0;
  const bool ctrl = (modifiers & KMOD_CTRL) != 0;
  const bool shift = (modifiers & KMOD_SHIFT) != 0;
  const scan::Held with{shift, ctrl, alt};
  const auto key = static_cast<SDL_Keycode>(keycode);

  // As on the PC: Alt with a key is 0 and the key's code, never its character
  // (a printable key's keycode is the character it types unshifted).
  if (alt && !ctrl && key > ' ' && key < 0x7F) {
    if (const std::uint8_t code = scan::alt_scan_code(static_cast<char32_t>(key))) {
      KeyAction action = KeyAction::extended(code);
      action.kind = KeyAction::Kind::alt_code;
      return action;
    }
  }

  // Port: the window's own keys; with Ctrl these gave the viewer nothing it reads.
  if (ctrl && !alt) {
    switch (key) {
      case SDLK_F11:
        return window_only(KeyAction::Kind::switch_scaling);
      case SDLK_0:
      case SDLK_KP_0:
        return window_only(KeyAction::Kind::mute);
      case SDLK_MINUS:
      case SDLK_KP_MINUS:
        return window_only(KeyAction::Kind::volume_down);
      case SDLK_PLUS:
      case SDLK_EQUALS:
      case SDLK_KP_PLUS:
        return window_only(KeyAction::Kind::volume_up);
      default:
        break;
    }
  }
  // As on the PC: with Shift, Ctrl or Alt these keys have codes of their own
  // (Shift+F10 is 0 5Dh, no F10), or none at all (F11).
  if (key >= SDLK_F1 && key <= SDLK_F10) return held(scan::function_key(key - SDLK_F1 + 1), with);
  if (const std::uint8_t plain = cursor_key(key)) return held(plain, with);
  switch (key) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      if (alt) return window_only(KeyAction::Kind::toggle_fullscreen);
      return byte(ctrl ? 10 : 13);
    case SDLK_ESCAPE:
      return byte(27);
    case SDLK_BACKSPACE:
      return byte(ctrl ? 127 : 8);
    case SDLK_TAB:
      return held(scan::kTab, with);
    case SDLK_F11:
      return held(scan::kF11, with);
    case SDLK_F12:
      return window_only(shift && !ctrl && !alt ? KeyAction::Kind::record
                                                : KeyAction::Kind::screenshot);
    default:
      break;
  }
  // As on the PC: without Num Lock the keypad is the cursor block, and Shift
  // turns Num Lock round; with Ctrl it is the cursor block either way.
  const bool num_lock = (modifiers & KMOD_NUM) != 0;
  if (ctrl || num_lock == shift) {
    if (const std::uint8_t plain = keypad_cursor_key(key)) return held(plain, with);
  }
  // Ctrl with a letter types no text; the BIOS gave 1..26 (Ctrl-C is 3, a plain key here).
  if (ctrl && !alt && key >= SDLK_a && key <= SDLK_z) {
    return byte(static_cast<std::uint8_t>(key - SDLK_a + 1));
  }
  return {};
}

KeyKind KeyEvents::press(int keycode, unsigned modifiers) {
  settle();
  const KeyAction action = translate_key(keycode, modifiers);
  switch (action.kind) {
    case KeyKind::alt_code:
      alt_code_ = action.bytes[1];
      alt_key_ = static_cast<char32_t>(keycode);
      alt_shifted_ = (modifiers & KMOD_SHIFT) != 0;
      return KeyKind::none;
    case KeyKind::bytes:
      ready_.insert(ready_.end(), action.bytes, action.bytes + action.count);
      text_taken_ = true;
      return KeyKind::none;
    case KeyKind::none:
      return KeyKind::none;
    default:
      text_taken_ = true;
      return action.kind;
  }
}

void KeyEvents::text(std::string_view utf8) {
  if (alt_code_ != 0) {
    std::size_t at = 0;
    char32_t typed = 0;
    const bool one = next_utf8(utf8, at, typed) && at == utf8.size();
    const auto lower = [](char32_t c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; };
    // Alt leaves the character as the key types it; AltGr (reported as the
    // right Alt by some layouts) types another one, which is text.
    if (one && (lower(typed) == alt_key_ || alt_shifted_)) {
      settle();
      return;
    }
    alt_code_ = 0;
  } else if (text_taken_) {
    // Port: the key gave its bytes or was the window's own (Ctrl+0 typed "0").
    text_taken_ = false;
    return;
  }
  const std::vector<std::uint8_t> bytes = text_to_cp437(utf8);
  ready_.insert(ready_.end(), bytes.begin(), bytes.end());
}

void KeyEvents::settle() {
  text_taken_ = false;
  if (alt_code_ == 0) return;
  ready_.push_back(0);
  ready_.push_back(alt_code_);
  alt_code_ = 0;
}

std::vector<std::uint8_t> KeyEvents::take() {
  std::vector<std::uint8_t> bytes;
  bytes.swap(ready_);
  return bytes;
}

std::vector<std::uint8_t> text_to_cp437(std::string_view utf8) {
  std::vector<std::uint8_t> out;
  std::size_t at = 0;
  while (at < utf8.size()) {
    char32_t c;
    if (!next_utf8(utf8, at, c)) continue;
    const int b = typed_cp437(c);
    if (b >= 0) out.push_back(static_cast<std::uint8_t>(b));
  }
  return out;
}

}  // namespace pc::window
