/*
 * Builds a printf-style string in two passes, one measuring and one writing.
 */
#include "i18n/translate.h"

#include <cstdarg>
#include <cstdio>

namespace i18n {

std::string format(const char* pattern, ...) {
  std::va_list args;
  va_start(args, pattern);
  std::va_list again;
  // The measuring pass uses up args, so the writing pass reads a copy.
  va_copy(again, args);
  const int length = std::vsnprintf(nullptr, 0, pattern, args);
  va_end(args);
  std::string out;
  if (length > 0) {
    out.resize(static_cast<std::size_t>(length));
    std::vsnprintf(out.data(), out.size() + 1, pattern, again);
  }
  va_end(again);
  return out;
}

}  // namespace i18n
