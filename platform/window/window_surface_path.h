// Frames on the plain window surface: the picture converted and scaled by us,
// copied to the screen by the display server. No GL, no threads of its own.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/machine.h"
#include "platform/window/window_fit.h"
#include "platform/window/window_geometry.h"
#include "platform/window/window_picture.h"

struct SDL_PixelFormat;
struct SDL_Surface;
struct SDL_Window;

namespace pc::window {

class SurfacePath {
 public:
  SurfacePath() = default;
  ~SurfacePath() { close(); }
  SurfacePath(const SurfacePath&) = delete;
  SurfacePath& operator=(const SurfacePath&) = delete;

  // False when the window has no surface to draw on; nothing is then kept.
  bool open(SDL_Window* window);
  void close();
  bool is_open() const { return window_ != nullptr; }

  // `redraw`: the window lost what it showed, the bars around the picture
  // included; else only `area` of the picture changed.
  void draw(const Picture& picture, bool fit, bool redraw, const Rect& area = kWholeFrame);

 private:
  // SDL converts and scales: pixel formats of other than four bytes, and a
  // window smaller than the picture.
  void draw_scaled(SDL_Surface* surface, const Rect& box, bool fit);
  const std::array<std::uint32_t, 256>& text_colours(const SDL_PixelFormat* format);

  SDL_Window* window_ = nullptr;
  SDL_Surface* staging_ = nullptr;  // the picture as ARGB, for SDL to convert and scale
  SDL_Surface* last_surface_ = nullptr;
  int last_surface_w_ = 0, last_surface_h_ = 0;
  // Fit: the picture at a whole zoom with square pixels, then one linear step.
  FitScaler fit_;
  SDL_Surface* prescaled_ = nullptr;  // the same through SDL, for other pixel formats
  int prescale_ = 0;
  std::vector<std::uint8_t> text_page_ = std::vector<std::uint8_t>(kPageBytes);
  std::array<std::uint32_t, 256> text_colours_{};
  std::uint32_t text_colours_format_ = 0;
};

}  // namespace pc::window
