// Loaded into the viewer with LD_PRELOAD by the window tests: writes one line
// for every frame the window shows, whichever way it shows it, to the file
// $QUIRVAN_PRESENT_LOG: the time in microseconds, then how many pixels of the
// top and of the bottom half of the window are not black (-1 -1 when the
// frame went through the renderer, whose pixels are not ours to read).
#include <SDL.h>
#include <dlfcn.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

template <typename Function>
Function real(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

long long now_us() {
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<long long>(std::chrono::duration_cast<std::chrono::microseconds>(now).count());
}

// `time` is taken as the frame is handed over, before any counting.
void log_frame(long long time, long top, long bottom) {
  static std::FILE* log = [] {
    const char* path = std::getenv("QUIRVAN_PRESENT_LOG");
    return path != nullptr ? std::fopen(path, "a") : nullptr;
  }();
  if (log == nullptr) return;
  std::fprintf(log, "%lld %ld %ld\n", time, top, bottom);
  std::fflush(log);
}

void log_surface(SDL_Window* window) {
  const long long time = now_us();
  static const auto get = real<SDL_Surface* (*)(SDL_Window*)>("SDL_GetWindowSurface");
  SDL_Surface* surface = get != nullptr ? get(window) : nullptr;
  if (surface == nullptr || surface->format->BytesPerPixel != 4) return log_frame(time, -1, -1);
  long halves[2] = {0, 0};
  for (int y = 0; y < surface->h; ++y) {
    const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(surface->pixels) +
                                                      static_cast<long>(y) * surface->pitch);
    for (int x = 0; x < surface->w; ++x) {
      if ((row[x] & 0x00FFFFFFu) != 0) ++halves[y < surface->h / 2 ? 0 : 1];
    }
  }
  log_frame(time, halves[0], halves[1]);
}

}  // namespace

extern "C" void SDL_RenderPresent(SDL_Renderer* renderer) {
  static const auto next = real<void (*)(SDL_Renderer*)>("SDL_RenderPresent");
  log_frame(now_us(), -1, -1);
  if (next != nullptr) next(renderer);
}

extern "C" int SDL_UpdateWindowSurface(SDL_Window* window) {
  static const auto next = real<int (*)(SDL_Window*)>("SDL_UpdateWindowSurface");
  log_surface(window);
  return next != nullptr ? next(window) : -1;
}

extern "C" int SDL_UpdateWindowSurfaceRects(SDL_Window* window, const SDL_Rect* rects, int count) {
  static const auto next =
      real<int (*)(SDL_Window*, const SDL_Rect*, int)>("SDL_UpdateWindowSurfaceRects");
  log_surface(window);
  return next != nullptr ? next(window, rects, count) : -1;
}
