// Where a program finds the translations of its messages.
#pragma once

namespace i18n {

// Speaks the user's language (LANGUAGE, LC_ALL, LC_MESSAGES, LANG) from the
// catalogue `domain` installed beside the program, or built beside it in the
// build tree. Call it first thing in main, before any thread starts.
void use_catalogue(const char* domain);

}  // namespace i18n
