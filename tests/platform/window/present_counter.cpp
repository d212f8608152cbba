// Loaded into the viewer with LD_PRELOAD by window_present_test: writes the
// time of every frame the window shows to the file $QUIRVAN_PRESENT_LOG.
#include <dlfcn.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

extern "C" void SDL_RenderPresent(void* renderer) {
  using Present = void (*)(void*);
  static const auto real = reinterpret_cast<Present>(dlsym(RTLD_NEXT, "SDL_RenderPresent"));
  static std::FILE* log = [] {
    const char* path = std::getenv("QUIRVAN_PRESENT_LOG");
    return path != nullptr ? std::fopen(path, "a") : nullptr;
  }();
  if (log != nullptr) {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    std::fprintf(
        log, "%lld\n",
        static_cast<long long>(std::chrono::duration_cast<std::chrono::microseconds>(now).count()));
    std::fflush(log);
  }
  if (real != nullptr) real(renderer);
}
