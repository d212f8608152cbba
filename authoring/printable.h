// Texts from a file made safe for a terminal: no control byte reaches it raw.
#pragma once

#include <string>
#include <string_view>

namespace authoring {

// Valid UTF-8 stays as it is, but for control characters (C0, DEL, C1); those
// and every byte of a malformed sequence are written \xNN. The result is
// always valid UTF-8.
std::string printable(std::string_view text);

// Every byte outside 20h to 7Eh as \xNN, for chunk ids and other raw bytes.
std::string escape_bytes(std::string_view bytes);

}  // namespace authoring
