// Loaded into the viewer with LD_PRELOAD by the window tests: writes one line
// for every frame the window shows, whichever way it shows it, to the file
// $QUIRVAN_PRESENT_LOG: the time in microseconds, then how many pixels of the
// top and of the bottom half of the window are not black (-1 -1 when the
// frame went through the renderer, whose pixels are not ours to read), then
// how many pixels were drawn for it: those of the window updated, or through
// the renderer those written into its textures since the last frame; then how
// many times SDL scaled a surface for it; and, when $QUIRVAN_FRAME_HASHES names
// a file, a hash of each frame's pixels there.
// The time is the viewer's own clock as it last read it before the frame: the
// moment it decided to show it. The time of the call itself would move with
// how long drawing took and how late a loaded machine ran the process.
#include <SDL.h>
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

namespace {

template <typename Function>
Function real(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

const auto real_counter = real<Uint64 (*)()>("SDL_GetPerformanceCounter");

// The frames are shown on the thread that reads the clock for them.
thread_local Uint64 last_read = 0;
thread_local bool read_once = false;

long long microseconds(Uint64 counter) {
  static const Uint64 hz = SDL_GetPerformanceFrequency();
  // Split so that counter x 10^6 never overflows.
  return static_cast<long long>(counter / hz * 1000000 + counter % hz * 1000000 / hz);
}

long long decided_us() {
  return microseconds(read_once || real_counter == nullptr ? last_read : real_counter());
}

long long written_to_textures = 0;
long scaled_by_sdl = 0;

void log_frame(long long time, long top, long bottom, long long drawn) {
  static std::FILE* log = [] {
    const char* path = std::getenv("QUIRVAN_PRESENT_LOG");
    return path != nullptr ? std::fopen(path, "a") : nullptr;
  }();
  if (log == nullptr) return;
  std::fprintf(log, "%lld %ld %ld %lld %ld\n", time, top, bottom, drawn, scaled_by_sdl);
  scaled_by_sdl = 0;
  std::fflush(log);
}

// With $QUIRVAN_FRAME_HASHES, one line a frame there too: the FNV-1a hash of
// its pixels' red, green and blue bytes, row by row, as a video decodes them.
void log_hash(const SDL_Surface* surface) {
  static std::FILE* log = [] {
    const char* path = std::getenv("QUIRVAN_FRAME_HASHES");
    return path != nullptr ? std::fopen(path, "a") : nullptr;
  }();
  if (log == nullptr) return;
  unsigned long long hash = 14695981039346656037ull;
  for (int y = 0; y < surface->h; ++y) {
    const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(surface->pixels) +
                                                      static_cast<long>(y) * surface->pitch);
    for (int x = 0; x < surface->w; ++x) {
      Uint8 rgb[3];
      SDL_GetRGB(row[x], surface->format, &rgb[0], &rgb[1], &rgb[2]);
      for (const Uint8 byte : rgb) hash = (hash ^ byte) * 1099511628211ull;
    }
  }
  std::fprintf(log, "%016llx\n", hash);
  std::fflush(log);
}

// `rects`: what was updated, all of the window when null.
void log_surface(SDL_Window* window, const SDL_Rect* rects, int count) {
  const long long time = decided_us();
  static const auto get = real<SDL_Surface* (*)(SDL_Window*)>("SDL_GetWindowSurface");
  SDL_Surface* surface = get != nullptr ? get(window) : nullptr;
  if (surface == nullptr || surface->format->BytesPerPixel != 4) return log_frame(time, -1, -1, -1);
  log_hash(surface);
  long long drawn = rects == nullptr ? static_cast<long long>(surface->w) * surface->h : 0;
  for (int i = 0; rects != nullptr && i < count; ++i)
    drawn += static_cast<long long>(rects[i].w) * rects[i].h;
  long halves[2] = {0, 0};
  for (int y = 0; y < surface->h; ++y) {
    const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(surface->pixels) +
                                                      static_cast<long>(y) * surface->pitch);
    for (int x = 0; x < surface->w; ++x) {
      if ((row[x] & 0x00FFFFFFu) != 0) ++halves[y < surface->h / 2 ? 0 : 1];
    }
  }
  log_frame(time, halves[0], halves[1], drawn);
}

}  // namespace

extern "C" Uint64 SDL_GetPerformanceCounter() {
  last_read = real_counter != nullptr ? real_counter() : 0;
  read_once = true;
  return last_read;
}

extern "C" int SDL_LockTexture(SDL_Texture* texture, const SDL_Rect* rect, void** pixels,
                               int* pitch) {
  static const auto next =
      real<int (*)(SDL_Texture*, const SDL_Rect*, void**, int*)>("SDL_LockTexture");
  int w = 0, h = 0;
  if (rect != nullptr) {
    w = rect->w;
    h = rect->h;
  } else {
    SDL_QueryTexture(texture, nullptr, nullptr, &w, &h);
  }
  written_to_textures += static_cast<long long>(w) * h;
  return next != nullptr ? next(texture, rect, pixels, pitch) : -1;
}

extern "C" int SDL_UpperBlitScaled(SDL_Surface* src, const SDL_Rect* srcrect, SDL_Surface* dst,
                                   SDL_Rect* dstrect) {
  static const auto next =
      real<int (*)(SDL_Surface*, const SDL_Rect*, SDL_Surface*, SDL_Rect*)>("SDL_UpperBlitScaled");
  ++scaled_by_sdl;
  return next != nullptr ? next(src, srcrect, dst, dstrect) : -1;
}

extern "C" int SDL_SoftStretchLinear(SDL_Surface* src, const SDL_Rect* srcrect, SDL_Surface* dst,
                                     const SDL_Rect* dstrect) {
  static const auto next =
      real<int (*)(SDL_Surface*, const SDL_Rect*, SDL_Surface*, const SDL_Rect*)>(
          "SDL_SoftStretchLinear");
  ++scaled_by_sdl;
  return next != nullptr ? next(src, srcrect, dst, dstrect) : -1;
}

extern "C" void SDL_RenderPresent(SDL_Renderer* renderer) {
  static const auto next = real<void (*)(SDL_Renderer*)>("SDL_RenderPresent");
  log_frame(decided_us(), -1, -1, written_to_textures);
  written_to_textures = 0;
  if (next != nullptr) next(renderer);
}

extern "C" int SDL_UpdateWindowSurface(SDL_Window* window) {
  static const auto next = real<int (*)(SDL_Window*)>("SDL_UpdateWindowSurface");
  log_surface(window, nullptr, 0);
  return next != nullptr ? next(window) : -1;
}

extern "C" int SDL_UpdateWindowSurfaceRects(SDL_Window* window, const SDL_Rect* rects, int count) {
  static const auto next =
      real<int (*)(SDL_Window*, const SDL_Rect*, int)>("SDL_UpdateWindowSurfaceRects");
  log_surface(window, rects, count);
  return next != nullptr ? next(window, rects, count) : -1;
}
