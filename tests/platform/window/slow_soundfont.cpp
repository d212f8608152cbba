// Loaded into the viewer with LD_PRELOAD by the window tests: the first
// SoundFont opened (a name ending in .sf2 or .sf3) waits
// $QUIRVAN_SLOW_SOUNDFONT_MS first, as from a cold disk, so that the music
// starts before its synthesizer is ready; each one opened is named, a line
// each, in the file $QUIRVAN_SOUNDFONT_OPENED.
#include <dlfcn.h>
#include <time.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

std::atomic<bool> waited{false};

void wait_if_soundfont(const char* name) {
  const std::size_t n = name != nullptr ? std::strlen(name) : 0;
  if (n < 4 || (std::strcmp(name + n - 4, ".sf2") != 0 && std::strcmp(name + n - 4, ".sf3") != 0))
    return;
  if (const char* log = std::getenv("QUIRVAN_SOUNDFONT_OPENED")) {
    static const auto open_log =
        reinterpret_cast<std::FILE* (*)(const char*, const char*)>(dlsym(RTLD_NEXT, "fopen"));
    if (std::FILE* out = open_log(log, "a")) {
      std::fprintf(out, "%s\n", name);
      std::fclose(out);
    }
  }
  if (waited.exchange(true)) return;
  const char* ms = std::getenv("QUIRVAN_SLOW_SOUNDFONT_MS");
  const long wait = ms != nullptr ? std::atol(ms) : 0;
  const timespec pause{wait / 1000, (wait % 1000) * 1000000};
  nanosleep(&pause, nullptr);
}

}  // namespace

extern "C" std::FILE* fopen(const char* name, const char* mode) {
  static const auto next =
      reinterpret_cast<std::FILE* (*)(const char*, const char*)>(dlsym(RTLD_NEXT, "fopen"));
  wait_if_soundfont(name);
  return next(name, mode);
}

extern "C" std::FILE* fopen64(const char* name, const char* mode) {
  static const auto next =
      reinterpret_cast<std::FILE* (*)(const char*, const char*)>(dlsym(RTLD_NEXT, "fopen64"));
  wait_if_soundfont(name);
  return next(name, mode);
}
