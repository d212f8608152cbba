#include "platform/web/web_keys.h"

#include <array>
#include <utility>

#include "platform/cp437.h"
#include "platform/keyboard.h"

namespace pc::web {
namespace {

constexpr auto byte = &KeyAction::byte;
constexpr auto extended = &KeyAction::extended;

constexpr std::array<std::pair<std::string_view, std::uint8_t>, 10> kCursorBlock{{
    {"ArrowUp", scan::kUp},
    {"ArrowDown", scan::kDown},
    {"ArrowLeft", scan::kLeft},
    {"ArrowRight", scan::kRight},
    {"PageUp", scan::kPgUp},
    {"PageDown", scan::kPgDn},
    {"Home", scan::kHome},
    {"End", scan::kEnd},
    {"Insert", scan::kIns},
    {"Delete", scan::kDel},
}};

}  // namespace

KeyAction translate_key(std::string_view key, unsigned modifiers) {
  const bool alt = (modifiers & kAlt) != 0;
  const bool ctrl = (modifiers & kCtrl) != 0;
  const bool shift = (modifiers & kShift) != 0;
  // Port: Ctrl and Meta combinations, F11 and F12 stay the browser's (reload,
  // close, full screen, its tools); the viewer reads none of them.
  if (ctrl || (modifiers & kMeta) != 0) return {};

  if (key.size() >= 2 && key.size() <= 3 && key[0] == 'F') {
    int number = 0;
    for (const char c : key.substr(1)) {
      if (c < '0' || c > '9') {
        number = 0;
        break;
      }
      number = number * 10 + (c - '0');
    }
    if (number >= 1 && number <= 10) return extended(scan::function_key(number));
  }
  if (key == "Enter") {
    if (alt) return KeyAction::own(KeyKind::toggle_fullscreen);
    return byte(13);
  }
  if (key == "Escape") return byte(27);
  if (key == "Backspace") return byte(8);
  if (key == "Tab") return shift ? extended(scan::kShiftTab) : byte(9);
  for (const auto& [name, code] : kCursorBlock) {
    if (key == name) return extended(code);
  }
  // Port: ? shows the page's list of keys; the viewer reads no ?.
  if (!alt && key == "?") return KeyAction::own(KeyKind::show_keys);

  // One character: what the key types, in code page 437 when it has one.
  std::size_t at = 0;
  char32_t c = 0;
  if (!next_utf8(key, at, c) || at != key.size()) return {};
  if (alt) {
    // As on the PC: Alt with a key is 0 and the key's code, never its character.
    const std::uint8_t code = scan::alt_scan_code(c);
    return code != 0 ? extended(code) : KeyAction{};
  }
  const int b = typed_cp437(c);
  if (b < 0) return {};
  return byte(static_cast<std::uint8_t>(b));
}

}  // namespace pc::web
