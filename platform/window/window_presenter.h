// What the window shows, and when: the picture of the moment (the text screen,
// or the visual page through the DAC) drawn by one of the two presenting
// paths, at most once per display refresh, never half a palette.
#pragma once

#include <cstdint>
#include <utility>

#include "platform/window/window_colours.h"
#include "platform/window/window_picture.h"
#include "platform/window/window_renderer_path.h"
#include "platform/window/window_surface_path.h"

struct SDL_Renderer;
struct SDL_Window;

namespace pc {
class TextScreen;
}

namespace pc::window {

class Presenter {
 public:
  explicit Presenter(bool reduced_flashing);

  // Draws into `window` one way or the other, from a fresh start; false when
  // that way cannot be had (close() then lets the window go).
  bool open_renderer(SDL_Window* window);
  bool open_surface(SDL_Window* window);
  // Lets go of everything drawn with, before the window itself goes.
  void close();
  SDL_Renderer* renderer() const { return renderer_.renderer(); }
  bool is_open() const { return renderer_.is_open() || surface_.is_open(); }

  void set_refresh_rate(int hz);
  // Hidden or minimised, nothing is seen; what changed meanwhile shows on return.
  void set_hidden(bool hidden) { hidden_ = hidden; }
  bool fit() const { return fit_; }
  void set_fit(bool fit);
  // The console's text screen, shown whenever the display is in text mode.
  void set_text_screen(const TextScreen* screen) { text_ = screen; }
  const TextScreen* text_screen() const { return text_; }
  bool showing_text() const;
  // The window lost, resized or changed what it showed: all of it again.
  void redraw() { redraw_ = true; }
  // Tells the machine the next interrupt point at which a change drawn
  // without a wait may show.
  void schedule_refresh();

  // Shows the picture when it changed, no sooner than a refresh after the
  // last unless forced; true when a frame was drawn.
  bool present(bool force, std::uint64_t now);
  // The renderer's frames cost what a software GL costs: the window should
  // move to the surface.
  bool wants_surface() const { return renderer_.drawing_on_the_cpu(); }
  // The refresh's interrupt point: true when a frame should be presented now.
  bool refresh_due(std::uint64_t now);
  // The next moment the picture needs drawing though nothing else happens;
  // kNoRefresh for none.
  std::uint64_t next_wake(std::uint64_t now) const;

  void set_observer(FrameObserver observer) { observer_ = std::move(observer); }

 private:
  bool changed(std::uint64_t now) const;
  Picture picture();
  void draw_frame(std::uint64_t now);

  ShownColours colours_;
  RendererPath renderer_;
  SurfacePath surface_;
  FrameObserver observer_;
  const TextScreen* text_ = nullptr;
  bool fit_ = false;
  bool hidden_ = false;
  bool redraw_ = false;
  bool shown_once_ = false;
  std::uint64_t refresh_cycles_;
  std::uint64_t last_present_ = 0;
  std::uint64_t refresh_dac_generation_ = 0;
  std::uint64_t shown_video_generation_ = 0;
  std::uint64_t shown_dac_generation_ = 0;
  std::uint64_t shown_text_generation_ = 0;
  bool shown_cursor_ = false;
  bool shown_text_ = false;
};

}  // namespace pc::window
