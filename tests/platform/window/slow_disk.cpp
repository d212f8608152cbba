// Loaded into the viewer with LD_PRELOAD by the window tests: the first
// $QUIRVAN_SLOW_READS bytes read with fgetc take 100 us each, as from a slow
// disk, so that loading the issue outlasts a display refresh.
#include <dlfcn.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>

extern "C" int fgetc(std::FILE* stream) {
  static const auto next = reinterpret_cast<int (*)(std::FILE*)>(dlsym(RTLD_NEXT, "fgetc"));
  static long slow = [] {
    const char* count = std::getenv("QUIRVAN_SLOW_READS");
    return count != nullptr ? std::atol(count) : 0L;
  }();
  if (slow > 0) {
    --slow;
    const timespec pause{0, 100000};
    nanosleep(&pause, nullptr);
  }
  return next(stream);
}
