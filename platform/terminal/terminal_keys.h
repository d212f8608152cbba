// What a terminal sends (escape sequences, UTF-8) turned into what the PC's
// BIOS put into its keyboard buffer. Pure: it needs no terminal.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>

namespace pc::terminal {

class KeyDecoder {
 public:
  // A terminal in a single-byte charset (ISO-8859-1 and the like) sends its
  // own bytes for the upper half: `upper[b - 80h]` is the character of b.
  void set_single_byte_charset(const std::array<char32_t, 128>& upper) { upper_ = upper; }

  // One byte as the terminal sent it.
  void feed(std::uint8_t byte);
  // An escape, or a UTF-8 sequence, is waiting for more bytes.
  bool incomplete() const { return !pending_.empty(); }
  // No more bytes came in time: a lone Esc is the Esc key; anything else
  // half-sent is dropped.
  void timeout();

  // BIOS bytes ready to be read: an extended key is 0 and then its scan code.
  std::deque<std::uint8_t>& keys() { return keys_; }
  // Ctrl-C came (the terminal's interrupt character, sent as a byte).
  bool break_seen() const { return break_seen_; }

 private:
  void finish_escape();
  void finish_utf8();
  void push_alt(std::uint8_t typed);

  std::optional<std::array<char32_t, 128>> upper_;
  std::string pending_;
  bool esc_before_ = false;  // an Esc came before the one pending_ starts with
  std::deque<std::uint8_t> keys_;
  bool break_seen_ = false;
};

}  // namespace pc::terminal
