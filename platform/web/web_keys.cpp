#include "platform/web/web_keys.h"

#include <array>
#include <utility>

#include "platform/cp437.h"
#include "platform/scan_codes.h"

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
  const scan::Held held{shift, ctrl, alt};
  // Port: Meta combinations stay the browser's, and so does every key the PC
  // gave nothing for (F11 and F12 among them: full screen, its tools).
  if ((modifiers & kMeta) != 0) return {};

  if (key.size() >= 2 && key.size() <= 3 && key[0] == 'F') {
    int number = 0;
    for (const char c : key.substr(1)) {
      if (c < '0' || c > '9') {
        number = 0;
        break;
      }
      number = number * 10 + (c - '0');
    }
    // Port: Ctrl with a function key stays the browser's (Ctrl+F5 reloads, Ctrl+F4 closes).
    if (number >= 1 && number <= 10 && !ctrl)
      return KeyAction::of(scan::held_key(scan::function_key(number), held));
  }
  // As on the PC: Ctrl with the cursor keys has codes of its own (Ctrl+Left 0 73h).
  for (const auto& [name, code] : kCursorBlock) {
    if (key == name) return KeyAction::of(scan::held_key(code, held));
  }
  if (key == "Tab") return KeyAction::of(scan::held_key(scan::kTab, held));
  // Port: the rest of Ctrl stays the browser's (reload, close, its tools).
  if (ctrl) return {};
  if (key == "Enter") {
    if (alt) return KeyAction::own(KeyKind::toggle_fullscreen);
    return byte(13);
  }
  if (key == "Escape") return byte(27);
  if (key == "Backspace") return byte(8);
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
