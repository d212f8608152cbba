/*
 * Draws the picture through an SDL renderer: the changed area goes into a streaming texture, which
 * is then scaled onto a cleared window and presented. A fitted size that is not a whole multiple
 * goes through an enlarged copy first. The first frames are timed to find out whether the renderer
 * really draws on the CPU.
 */
#include "platform/window/window_renderer_path.h"

#include <SDL.h>

#include <cstdint>
#include <cstdlib>

#include "platform/machine.h"
#include "platform/window/window_geometry.h"
#include "platform/window/window_present_path.h"

namespace pc::window {

bool RendererPath::open(SDL_Window* window) {
  close();
  renderer_ = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
  if (renderer_ == nullptr) return false;
  texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                               kScreenWidth, kScreenHeight);
  // A renderer left without its texture stays in place for close() to destroy.
  return texture_ != nullptr;
}

void RendererPath::close() {
  // Textures go first: destroying the renderer frees its textures too, and these pointers would
  // then be stale.
  if (prescaled_ != nullptr) SDL_DestroyTexture(prescaled_);
  if (texture_ != nullptr) SDL_DestroyTexture(texture_);
  if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
  prescaled_ = nullptr;
  prescale_ = 0;
  texture_ = nullptr;
  renderer_ = nullptr;
  measured_frames_ = 0;
  measured_microseconds_ = 0;
  on_the_cpu_ = false;
}

void RendererPath::draw(const Picture& picture, bool fit, const Rect& area) {
  const std::uint64_t start = SDL_GetPerformanceCounter();
  draw_frame(picture, fit, area);
  // The first frames tell a GL that draws on the CPU from a GPU.
  if (measured_frames_ < 8) {
    ++measured_frames_;
    // The first two frames are left out and the next six added up. A sum of 18000 microseconds
    // averages 3000, above the limit of 2500, so it marks the renderer as a software one.
    if (measured_frames_ > 2) {
      measured_microseconds_ += static_cast<double>(SDL_GetPerformanceCounter() - start) * 1e6 /
                                static_cast<double>(SDL_GetPerformanceFrequency());
    }
    if (measured_frames_ == 8 && measured_microseconds_ / 6 > kSoftwareFrameMicroseconds &&
        std::getenv("SDL_RENDER_DRIVER") == nullptr) {
      on_the_cpu_ = true;
    }
  }
}

void RendererPath::draw_frame(const Picture& picture, bool fit, const Rect& area) {
  // The texture keeps what it held: only what changed goes into it.
  void* locked = nullptr;
  int pitch = 0;
  const SDL_Rect changed{area.x, area.y, area.w, area.h};
  if (SDL_LockTexture(texture_, &changed, &locked, &pitch) == 0) {
    // SDL gives the pitch in bytes, so 2560 means 640 pixels a row. The locked pointer is already
    // at the area's top left, where fill_argb() starts writing.
    fill_argb(picture, static_cast<std::uint32_t*>(locked), pitch / 4, area);
    SDL_UnlockTexture(texture_);
  }

  int width = 0, height = 0;
  SDL_GetRendererOutputSize(renderer_, &width, &height);
  const Rect box = picture_box(width, height, fit);
  const SDL_Rect target{box.x, box.y, box.w, box.h};
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  // A box of 1280 x 960 is whole, each pixel becoming 2 x 2; one of 1000 x 750 is not, as 1000
  // leaves 360 over.
  const bool whole = box.w % kScreenWidth == 0 && box.h % kScreenHeight == 0;
  if (fit && !whole) {
    const int k = fit_prescale(box);
    // The enlarged copy is kept between frames and remade only when its factor changes. If it
    // cannot be made or drawn into, the plain copy at the end still shows the picture.
    if (prescaled_ == nullptr || prescale_ != k) {
      if (prescaled_ != nullptr) SDL_DestroyTexture(prescaled_);
      prescaled_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                     kScreenWidth * k, kScreenHeight * k);
      if (prescaled_ != nullptr) SDL_SetTextureScaleMode(prescaled_, SDL_ScaleModeLinear);
      prescale_ = k;
    }
    if (prescaled_ != nullptr && SDL_SetRenderTarget(renderer_, prescaled_) == 0) {
      SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
      // Drawing must return to the window before the enlarged copy can serve as a source. The
      // window is then cleared again, so the borders around the box are black.
      SDL_SetRenderTarget(renderer_, nullptr);
      SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
      SDL_RenderClear(renderer_);
      SDL_RenderCopy(renderer_, prescaled_, nullptr, &target);
      SDL_RenderPresent(renderer_);
      return;
    }
  }
  SDL_RenderCopy(renderer_, texture_, nullptr, &target);
  SDL_RenderPresent(renderer_);
}

}  // namespace pc::window
