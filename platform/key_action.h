// A key press as a backend hands it on: the bytes the PC's BIOS put into its
// keyboard buffer, or an action of the backend's own. Each backend names its
// actions in `Kind`, which has at least `none` and `bytes`.
#pragma once

#include <cstdint>

#include "platform/scan_codes.h"

namespace pc {

template <class KindType>
struct BasicKeyAction {
  using Kind = KindType;
  Kind kind = Kind::none;
  std::uint8_t bytes[2]{};  // bytes[0..count) go into the keyboard buffer
  int count = 0;

  // A key that types a byte.
  static constexpr BasicKeyAction byte(std::uint8_t value) {
    BasicKeyAction action;
    action.kind = Kind::bytes;
    action.bytes[0] = value;
    action.count = 1;
    return action;
  }
  // An extended key: a 0, then its scan code.
  static constexpr BasicKeyAction extended(std::uint8_t scan) {
    BasicKeyAction action;
    action.kind = Kind::bytes;
    action.bytes[1] = scan;
    action.count = 2;
    return action;
  }
  // What the BIOS gave for a key; nothing (`none`) for a key it dropped.
  static constexpr BasicKeyAction of(scan::BiosKey key) {
    if (key.character != 0) return byte(key.character);
    if (key.scan_code != 0) return extended(key.scan_code);
    return {};
  }
  // One of the backend's own actions.
  static constexpr BasicKeyAction own(Kind kind) {
    BasicKeyAction action;
    action.kind = kind;
    return action;
  }
};

}  // namespace pc
