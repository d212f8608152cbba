// The port's log on standard error. The libraries under the machine (the
// synthesizer, the SoundFont reader, glib) speak through it too, and only
// when --verbose asks: our own line says what failed, in the reader's words.
#pragma once

#include <string_view>

namespace pc {

void set_verbose(bool verbose);
bool verbose();

// A library's own message, "quirvan: LIBRARY: TEXT", with --verbose; else nothing.
void library_message(std::string_view library, std::string_view text);

}  // namespace pc
