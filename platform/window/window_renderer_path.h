// Frames through SDL's accelerated renderer: the picture in a streaming
// texture, drawn to the window by the GPU.
#pragma once

#include "platform/window/window_geometry.h"
#include "platform/window/window_picture.h"

struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Window;

namespace pc::window {

class RendererPath {
 public:
  RendererPath() = default;
  ~RendererPath() { close(); }
  RendererPath(const RendererPath&) = delete;
  RendererPath& operator=(const RendererPath&) = delete;

  // False when the window has no renderer or texture for it; what was made
  // stays until close(), so that the renderer can still be asked about.
  bool open(SDL_Window* window);
  void close();
  bool is_open() const { return texture_ != nullptr; }
  SDL_Renderer* renderer() const { return renderer_; }

  // Only `area` of the picture changed since the last frame drawn.
  void draw(const Picture& picture, bool fit, const Rect& area = kWholeFrame);
  // The first frames cost what a GL drawing on the CPU costs, and the user
  // named no renderer: the surface would serve better.
  bool drawing_on_the_cpu() const { return on_the_cpu_; }

 private:
  void draw_frame(const Picture& picture, bool fit, const Rect& area);

  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  // Fit: the picture at a whole zoom with square pixels, then one linear step.
  SDL_Texture* prescaled_ = nullptr;
  int prescale_ = 0;
  int measured_frames_ = 0;
  double measured_microseconds_ = 0;
  bool on_the_cpu_ = false;
};

}  // namespace pc::window
