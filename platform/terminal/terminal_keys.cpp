// Escape sequences of the xterm, VT220 and rxvt families; the Linux console's
// F1 to F5 (ESC [ [ A to E) as well.
#include "platform/terminal/terminal_keys.h"

#include <string_view>

#include "platform/cp437.h"
#include "platform/scan_codes.h"

namespace pc::terminal {

namespace {

constexpr std::uint8_t kEsc = 0x1B;
constexpr std::uint8_t kCtrlC = 0x03;
// The scan code of a finished sequence (the bytes after ESC), or 0.
std::uint8_t scan_of(std::string_view s) {
  if (s.size() == 2 && (s[0] == '[' || s[0] == 'O')) {
    switch (s[1]) {
      case 'A':
        return scan::kUp;
      case 'B':
        return scan::kDown;
      case 'C':
        return scan::kRight;
      case 'D':
        return scan::kLeft;
      case 'H':
        return scan::kHome;
      case 'F':
        return scan::kEnd;
      case 'Z':
        return scan::kShiftTab;
      case 'P':
      case 'Q':
      case 'R':
      case 'S':
        if (s[0] == 'O') return static_cast<std::uint8_t>(scan::kF1 + (s[1] - 'P'));
        return 0;
      default:
        return 0;
    }
  }
  if (s.size() == 3 && s[0] == '[' && s[1] == '[' && s[2] >= 'A' && s[2] <= 'E')
    return static_cast<std::uint8_t>(scan::kF1 + (s[2] - 'A'));
  // CSI with parameters: "[1;5A" is Ctrl+Up; the modifiers are dropped.
  if (s.size() >= 3 && s[0] == '[' && s[1] >= '0' && s[1] <= '9') {
    const char last = s.back();
    if (last != '~') return scan_of(std::string{'[', last});
    int number = 0;
    for (std::size_t i = 1; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i)
      number = number * 10 + (s[i] - '0');
    switch (number) {
      case 1:
      case 7:
        return scan::kHome;
      case 2:
        return scan::kIns;
      case 3:
        return scan::kDel;
      case 4:
      case 8:
        return scan::kEnd;
      case 5:
        return scan::kPgUp;
      case 6:
        return scan::kPgDn;
      case 11:
      case 12:
      case 13:
      case 14:
      case 15:
        return static_cast<std::uint8_t>(scan::kF1 + (number - 11));
      case 17:
      case 18:
      case 19:
      case 20:
      case 21:
        return static_cast<std::uint8_t>(scan::kF1 + 5 + (number - 17));
      case 23:
        return scan::kF11;
      case 24:
        return scan::kF12;
      default:
        return 0;
    }
  }
  return 0;
}

// A sequence ends at its final byte: a letter or '~' after '[' or 'O'.
bool escape_complete(std::string_view s) {
  if (s.empty()) return false;
  if (s[0] != '[' && s[0] != 'O') return true;  // Alt+key: ESC and the key
  if (s.size() < 2) return false;
  if (s == "[[") return false;
  const char last = s.back();
  return last == '~' || (last >= 'A' && last <= 'Z') || (last >= 'a' && last <= 'z');
}

std::size_t utf8_length(std::uint8_t lead) {
  if (lead >= 0xF0) return 4;
  if (lead >= 0xE0) return 3;
  return 2;
}

}  // namespace

void KeyDecoder::feed(std::uint8_t byte) {
  if (!pending_.empty() && static_cast<std::uint8_t>(pending_[0]) == kEsc) {
    if (byte == kEsc) {  // Esc pressed twice
      keys_.push_back(kEsc);
      return;
    }
    pending_.push_back(static_cast<char>(byte));
    if (escape_complete(std::string_view(pending_).substr(1)) || pending_.size() > 16)
      finish_escape();
    return;
  }
  if (!pending_.empty()) {
    if ((byte & 0xC0) == 0x80) {
      pending_.push_back(static_cast<char>(byte));
      if (pending_.size() == utf8_length(static_cast<std::uint8_t>(pending_[0]))) finish_utf8();
      return;
    }
    pending_.clear();  // a cut-short sequence: dropped, the new byte stands
  }
  if (upper_ && byte >= 0x80) {
    const int b = unicode_to_cp437((*upper_)[byte - 0x80u]);
    if (b >= 0x80) keys_.push_back(static_cast<std::uint8_t>(b));
    return;
  }
  if (byte == kEsc || byte >= 0xC2) {
    if (byte >= 0xF5) return;
    pending_.push_back(static_cast<char>(byte));
    return;
  }
  if (byte >= 0x80) return;  // a stray continuation or an overlong lead
  switch (byte) {
    case kCtrlC:
      break_seen_ = true;
      return;
    case '\n':  // a terminal's Enter, whichever line end it sends
      keys_.push_back('\r');
      return;
    case 0x7F:  // the Backspace key of most terminals
      keys_.push_back(0x08);
      return;
    default:
      keys_.push_back(byte);
  }
}

void KeyDecoder::timeout() {
  if (pending_.empty()) return;
  if (pending_ == "\x1b") {
    keys_.push_back(kEsc);
  } else if (pending_ == "\x1b[" || pending_ == "\x1bO") {
    push_alt(static_cast<std::uint8_t>(pending_[1]));  // Alt+[ or Alt+O, no sequence after all
  }
  pending_.clear();
}

void KeyDecoder::finish_escape() {
  const std::string_view rest = std::string_view(pending_).substr(1);
  if (rest[0] != '[' && rest[0] != 'O') {
    // Alt with a key: the terminal sends Esc and what the key types.
    const std::string key(rest);
    pending_.clear();
    if (key.size() == 1 && scan::alt_scan_code(static_cast<std::uint8_t>(key[0])) != 0) {
      push_alt(static_cast<std::uint8_t>(key[0]));
      return;
    }
    // A key without an Alt code (Enter, Backspace, a letter of another script) as without Alt.
    for (const char c : key) feed(static_cast<std::uint8_t>(c));
    return;
  }
  const std::uint8_t scan_code = scan_of(rest);
  pending_.clear();
  if (scan_code != 0) {
    keys_.push_back(0);
    keys_.push_back(scan_code);
  }
}

void KeyDecoder::push_alt(std::uint8_t typed) {
  // As on the PC: Alt with a key is 0 and the key's code, never its character.
  keys_.push_back(0);
  keys_.push_back(scan::alt_scan_code(typed));
}

void KeyDecoder::finish_utf8() {
  std::size_t at = 0;
  char32_t c = 0;
  const std::string sequence = std::move(pending_);
  pending_.clear();
  if (!next_utf8(sequence, at, c)) return;
  const int b = unicode_to_cp437(c);
  if (b >= 0x80) keys_.push_back(static_cast<std::uint8_t>(b));
}

}  // namespace pc::terminal
