// The one backend the machine runs on.
#include "platform/backend.h"

#include <cstdio>
#include <cstdlib>

namespace pc {

namespace {
Backend* current = nullptr;
}

Backend& backend() {
  if (!current) {
    std::fputs("quirvan: internal error: no backend\n", stderr);
    std::abort();
  }
  return *current;
}

void set_backend(Backend* b) {
  current = b;
}

bool have_backend() {
  return current != nullptr;
}

}  // namespace pc
