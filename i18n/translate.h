// The port's own messages in the reader's language. Wrap a message in _() where
// it is said, N_() where it only stands in a table (and _() where the table's
// text is said), P_() when it counts something. The system's own texts are never
// wrapped: they stay byte for byte.
#pragma once

#include <string>

#if QUIRVAN_NLS
#include <libintl.h>
#define _(text) gettext(text)
#define P_(one, many, count) ngettext(one, many, count)
#else
// A build without catalogues (the web page) says everything in English.
#define _(text) (text)
#define P_(one, many, count) ((count) == 1 ? (one) : (many))
#endif
#define N_(text) text

namespace i18n {

// printf into a string: a translated message keeps its arguments in the
// translator's order ("%2$s ... %1$s").
std::string format(const char* pattern, ...) __attribute__((format(printf, 1, 2)));

}  // namespace i18n
