#include "platform/window/window_surface_path.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/machine.h"
#include "platform/window/window_colours.h"
#include "platform/window/window_text_frame.h"

namespace pc::window {

bool SurfacePath::open(SDL_Window* window) {
  close();
  // Without it SDL builds the window surface on a hidden accelerated renderer,
  // which on a machine without a GPU is the software GL this path avoids.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_GetWindowSurface(window) == nullptr) return false;
  staging_ =
      SDL_CreateRGBSurfaceWithFormat(0, kScreenWidth, kScreenHeight, 32, SDL_PIXELFORMAT_ARGB8888);
  if (staging_ == nullptr) return false;
  window_ = window;
  last_surface_ = nullptr;
  return true;
}

void SurfacePath::close() {
  if (prescaled_ != nullptr) SDL_FreeSurface(prescaled_);
  if (staging_ != nullptr) SDL_FreeSurface(staging_);
  prescaled_ = nullptr;
  prescale_ = 0;
  staging_ = nullptr;
  window_ = nullptr;
  last_surface_ = nullptr;
}

void SurfacePath::draw(const Picture& picture, bool fit, bool redraw, const Rect& area) {
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (surface == nullptr) return;
  const Rect box = picture_box(surface->w, surface->h, fit);
  if (box.w <= 0 || box.h <= 0) return;
  const bool whole = surface != last_surface_ || surface->w != last_surface_w_ ||
                     surface->h != last_surface_h_ || redraw;
  const int scale = box.w / kScreenWidth;
  const bool sharp = scale >= 1 && box.w == kScreenWidth * scale && box.h == kScreenHeight * scale;
  // Only what changed, where it scales to whole pixels of the window.
  const Rect drawn = !whole && sharp ? area : kWholeFrame;
  const SDL_Rect shown{box.x + drawn.x * std::max(scale, 1), box.y + drawn.y * std::max(scale, 1),
                       drawn == kWholeFrame ? box.w : drawn.w * scale,
                       drawn == kWholeFrame ? box.h : drawn.h * scale};
  // In the window's own pixels, the picture is colour indices through a table
  // of that format: the visual page through the DAC, or the text screen's.
  const bool own_pixels = surface->format->BytesPerPixel == 4 && (sharp || fit);
  const std::uint8_t* page = picture.page;
  const std::array<std::uint32_t, 256>* colours = nullptr;
  if (own_pixels && picture.text != nullptr) {
    draw_text_page(*picture.text, picture.cursor_on, text_page_.data(), drawn);
    page = text_page_.data();
    colours = &text_colours(surface->format);
  } else if (own_pixels) {
    colours = &picture.colours->native(surface->format);
  }
  if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;
  if (whole) SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
  auto* base = static_cast<std::uint8_t*>(surface->pixels) +
               static_cast<std::ptrdiff_t>(shown.y) * surface->pitch +
               static_cast<std::ptrdiff_t>(shown.x) * 4;
  if (own_pixels && !sharp) {
    // Port: fit at a size of no whole multiple, the zoom and its linear step
    // in one pass where SDL made a surface of each; within a step of its pixels.
    fit_.draw(page, *colours, reinterpret_cast<std::uint32_t*>(base), box.w, box.h,
              surface->pitch / 4);
  } else if (own_pixels) {
    // Each byte through the table straight into the window's pixels, each row
    // widened, then copied down for the other rows of its scale.
    const std::size_t row_bytes = static_cast<std::size_t>(shown.w) * 4;
    for (int y = 0; y < drawn.h; ++y) {
      auto* first = base + static_cast<std::ptrdiff_t>(y) * scale * surface->pitch;
      auto* row = reinterpret_cast<std::uint32_t*>(first);
      const std::uint8_t* source =
          page + static_cast<std::ptrdiff_t>(drawn.y + y) * kScreenWidth + drawn.x;
      if (scale == 1) {
        for (int x = 0; x < drawn.w; ++x) row[x] = (*colours)[source[x]];
      } else {
        for (int x = 0; x < drawn.w; ++x) {
          const std::uint32_t pixel = (*colours)[source[x]];
          for (int i = 0; i < scale; ++i) *row++ = pixel;
        }
      }
      for (int copy = 1; copy < scale; ++copy) {
        std::memcpy(first + static_cast<std::ptrdiff_t>(copy) * surface->pitch, first, row_bytes);
      }
    }
  }
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  if (!own_pixels) {
    fill_argb(picture, static_cast<std::uint32_t*>(staging_->pixels), staging_->pitch / 4);
    draw_scaled(surface, box, fit);
  }
  if (whole) {
    SDL_UpdateWindowSurface(window_);
  } else {
    SDL_UpdateWindowSurfaceRects(window_, &shown, 1);
  }
  last_surface_ = surface;
  last_surface_w_ = surface->w;
  last_surface_h_ = surface->h;
}

const std::array<std::uint32_t, 256>& SurfacePath::text_colours(const SDL_PixelFormat* format) {
  if (format->format != text_colours_format_) {
    const std::array<std::uint32_t, 256>& argb = text_argb();
    for (std::size_t i = 0; i < argb.size(); ++i) {
      text_colours_[i] =
          SDL_MapRGB(format, (argb[i] >> 16) & 0xFF, (argb[i] >> 8) & 0xFF, argb[i] & 0xFF);
    }
    text_colours_format_ = format->format;
  }
  return text_colours_;
}

void SurfacePath::draw_scaled(SDL_Surface* surface, const Rect& box, bool fit) {
  SDL_Rect target{box.x, box.y, box.w, box.h};
  const bool whole = box.w % kScreenWidth == 0 && box.h % kScreenHeight == 0;
  if (fit && !whole) {
    // Sharp at any size: a whole zoom with square pixels, then one linear step.
    const int k = fit_prescale(box);
    if (prescaled_ == nullptr || prescale_ != k ||
        prescaled_->format->format != surface->format->format) {
      if (prescaled_ != nullptr) SDL_FreeSurface(prescaled_);
      prescaled_ = SDL_CreateRGBSurfaceWithFormat(0, kScreenWidth * k, kScreenHeight * k, 32,
                                                  surface->format->format);
      prescale_ = k;
    }
    if (prescaled_ != nullptr && surface->format->BytesPerPixel == 4 &&
        SDL_BlitScaled(staging_, nullptr, prescaled_, nullptr) == 0 &&
        SDL_SoftStretchLinear(prescaled_, nullptr, surface, &target) == 0) {
      return;
    }
  }
  SDL_BlitScaled(staging_, nullptr, surface, &target);
}

}  // namespace pc::window
