// Escape sequences of the xterm, VT220 and rxvt families, with the keys'
// modifiers as each sends them; the Linux console's F1 to F5 (ESC [ [ A to E)
// as well.
#include "platform/terminal/terminal_keys.h"

#include <string_view>

#include "platform/cp437.h"
#include "platform/scan_codes.h"

namespace pc::terminal {

namespace {

constexpr std::uint8_t kEsc = 0x1B;
constexpr std::uint8_t kCtrlC = 0x03;

scan::Held operator|(scan::Held a, scan::Held b) {
  return {a.shift || b.shift, a.ctrl || b.ctrl, a.alt || b.alt};
}

// xterm's modifier parameter: 1 and the sum of Shift 1, Alt 2, Ctrl 4 and
// Meta 8 (the PC had no Meta: its Alt, as terminals mostly mean it).
scan::Held held_of(int parameter) {
  const int bits = parameter > 1 ? parameter - 1 : 0;
  return {(bits & 1) != 0, (bits & 4) != 0, (bits & 10) != 0};
}

// The key of a VT number (ESC [ n ~) by its plain code, 0 for none. rxvt and
// the Linux console send F13 to F20 (25 to 34) for Shift with F3 to F10; their
// Shift+F1 and Shift+F2 are F11 and F12, as the keys themselves.
std::uint8_t vt_key(int number, scan::Held& held) {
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
    case 23:
      return scan::kF11;
    case 24:
      return scan::kF12;
    default:
      break;
  }
  constexpr int kPlain[] = {11, 12, 13, 14, 15, 17, 18, 19, 20, 21};
  constexpr int kShifted[] = {-1, -1, 25, 26, 28, 29, 31, 32, 33, 34};
  for (int i = 0; i < 10; ++i) {
    if (number == kShifted[i]) held.shift = true;
    if (number == kPlain[i] || number == kShifted[i]) return scan::function_key(i + 1);
  }
  return 0;
}

// The key of a final letter by its plain code, 0 for none.
std::uint8_t letter_key(char final) {
  switch (final) {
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
    case 'P':
    case 'Q':
    case 'R':
    case 'S':
      return scan::function_key(final - 'P' + 1);
    default:
      return 0;
  }
}

// A finished sequence (the bytes after ESC, from its '[' or 'O') as the BIOS
// gave its key, `held` with it; nothing for a key the PC had not.
scan::BiosKey key_of(std::string_view s, scan::Held held) {
  if (s.size() == 3 && s[0] == '[' && s[1] == '[') {  // the Linux console's F1 to F5
    if (s[2] < 'A' || s[2] > 'E') return {};
    return scan::held_key(scan::function_key(s[2] - 'A' + 1), held);
  }
  // Up to two numbers, separated by ';': the key's and the modifiers'.
  int numbers[2] = {0, 0};
  int count = 0;
  for (const char c : s.substr(1, s.size() - 2)) {
    if (c == ';') {
      if (++count == 2) return {};
    } else {
      numbers[count] = numbers[count] * 10 + (c - '0');
      if (numbers[count] > 999) return {};
    }
  }
  if (s.size() > 2) ++count;
  const char final = s.back();
  switch (final) {
    case '~':  // ESC [ 21 ; 2 ~ is Shift+F10
    case '$':  // rxvt's Shift: ESC [ 21 $
    case '^':  // rxvt's Ctrl
    case '@':  // rxvt's Ctrl+Shift
    {
      if (s[0] != '[' || count == 0) return {};
      held = held | scan::Held{final == '$' || final == '@', final == '^' || final == '@', false};
      if (count == 2) held = held | held_of(numbers[1]);
      const std::uint8_t plain = vt_key(numbers[0], held);
      return plain != 0 ? scan::held_key(plain, held) : scan::BiosKey{};
    }
    case 'Z':  // Shift+Tab
      return scan::held_key(scan::kTab, held | scan::Held{true, false, false});
    case 'a':  // rxvt: ESC [ a is Shift+Up, ESC O a Ctrl+Up
    case 'b':
    case 'c':
    case 'd':
      if (count != 0) return {};
      return scan::held_key(letter_key(static_cast<char>(final - 'a' + 'A')),
                            held | scan::Held{s[0] == '[', s[0] == 'O', false});
    default: {
      // ESC [ 1 ; 5 A is Ctrl+Up; ESC O 2 P (an older xterm's) Shift+F1.
      const std::uint8_t plain = letter_key(final);
      if (plain == 0) return {};
      if (count > 0) held = held | held_of(numbers[count - 1]);
      return scan::held_key(plain, held);
    }
  }
}

// A sequence ends at its first byte that is no parameter (digits and ';')
// after its '[' or 'O': a letter, '~', or rxvt's '$', '^' and '@'.
bool escape_complete(std::string_view s) {
  if (s.empty()) return false;
  if (s[0] != '[' && s[0] != 'O') return true;  // Alt+key: ESC and the key
  if (s.size() < 2) return false;
  if (s.starts_with("[[")) return s.size() == 3;
  const char last = s.back();
  return !((last >= '0' && last <= '9') || last == ';');
}

std::size_t utf8_length(std::uint8_t lead) {
  if (lead >= 0xF0) return 4;
  if (lead >= 0xE0) return 3;
  return 2;
}

}  // namespace

void KeyDecoder::feed(std::uint8_t byte) {
  if (!pending_.empty() && static_cast<std::uint8_t>(pending_[0]) == kEsc) {
    if (byte == kEsc) {
      if (pending_.size() == 1 && !esc_before_) {
        // Esc twice, or rxvt's Alt: Esc before the key's own sequence.
        esc_before_ = true;
        return;
      }
      if (pending_.size() == 1) {
        keys_.push_back(kEsc);  // the first of three Escs
      } else {
        pending_.resize(1);  // a half sequence is dropped
        esc_before_ = false;
      }
      return;
    }
    pending_.push_back(static_cast<char>(byte));
    if (esc_before_ && pending_.size() == 2 && byte != '[' && byte != 'O') {
      keys_.push_back(kEsc);  // no sequence: an Esc, then Esc and a key
      esc_before_ = false;
    }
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
  if (esc_before_ && pending_.size() <= 2) keys_.push_back(kEsc);
  if (pending_ == "\x1b") {
    keys_.push_back(kEsc);
  } else if (pending_ == "\x1b[" || pending_ == "\x1bO") {
    push_alt(static_cast<std::uint8_t>(pending_[1]));  // Alt+[ or Alt+O, no sequence after all
  }
  pending_.clear();
  esc_before_ = false;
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
  const scan::BiosKey key = key_of(rest, scan::Held{false, false, esc_before_});
  pending_.clear();
  esc_before_ = false;
  if (key.character != 0) {
    keys_.push_back(key.character);
  } else if (key.scan_code != 0) {
    keys_.push_back(0);
    keys_.push_back(key.scan_code);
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
