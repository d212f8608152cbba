// Loaded into the viewer with LD_PRELOAD by the window tests: writes the time
// of every frame the window shows, whichever way it shows it, to the file
// $QUIRVAN_PRESENT_LOG.
#include <dlfcn.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

void log_frame() {
  static std::FILE* log = [] {
    const char* path = std::getenv("QUIRVAN_PRESENT_LOG");
    return path != nullptr ? std::fopen(path, "a") : nullptr;
  }();
  if (log == nullptr) return;
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  std::fprintf(
      log, "%lld\n",
      static_cast<long long>(std::chrono::duration_cast<std::chrono::microseconds>(now).count()));
  std::fflush(log);
}

template <typename Function>
Function real(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" void SDL_RenderPresent(void* renderer) {
  static const auto next = real<void (*)(void*)>("SDL_RenderPresent");
  log_frame();
  if (next != nullptr) next(renderer);
}

extern "C" int SDL_UpdateWindowSurface(void* window) {
  static const auto next = real<int (*)(void*)>("SDL_UpdateWindowSurface");
  log_frame();
  return next != nullptr ? next(window) : -1;
}

extern "C" int SDL_UpdateWindowSurfaceRects(void* window, const void* rects, int count) {
  static const auto next = real<int (*)(void*, const void*, int)>("SDL_UpdateWindowSurfaceRects");
  log_frame();
  return next != nullptr ? next(window, rects, count) : -1;
}
