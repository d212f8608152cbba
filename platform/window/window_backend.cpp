// The window backend: shows the visual page through the DAC in an SDL2 window,
// turns the window's keys into BIOS keyboard bytes and keeps the wall clock.
#include "platform/window/window_backend.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <thread>

#include "platform/audio/audio.h"
#include "platform/dac.h"
#include "platform/dos.h"
#include "platform/gentle_palette.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/pic.h"
#include "platform/process.h"
#include "platform/text_screen.h"
#include "platform/window/window_geometry.h"
#include "platform/window/window_keys.h"
#include "platform/window/window_present_path.h"
#include "platform/window/window_screenshot.h"
#include "platform/window/window_text_frame.h"

namespace pc {
namespace {

constexpr int kFallbackRefreshHz = 60;
constexpr int kMinimumWindowWidth = kScreenWidth / 2;
constexpr int kMinimumWindowHeight = kScreenHeight / 2;
constexpr int kVolumeStep = 10;
// How long the title says where a screenshot went.
constexpr std::uint64_t kTitleMessageCycles = kPitHz * 4;
constexpr const char* kTitle = "QUIRVAN";

// One line for the whole run, though the system tries a second mode after the
// first fails; its own failure message follows.
void say_no_display(std::string_view cause) {
  static bool said = false;
  if (said) return;
  said = true;
  std::string line(cause);
  std::replace(line.begin(), line.end(), '\n', ' ');
  std::fprintf(stderr, "quirvan: no display: %s; run with --headless to go without a window\n",
               line.c_str());
}

// The viewer has no use for the mouse; over a full screen its pointer only hides the picture.
void show_pointer(bool shown) {
  SDL_ShowCursor(shown ? SDL_ENABLE : SDL_DISABLE);
}

bool has_env(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

std::uint32_t to_argb(const Rgb6& c) {
  return 0xFF000000u | std::uint32_t{to_8_bits(c.r)} << 16 | std::uint32_t{to_8_bits(c.g)} << 8 |
         to_8_bits(c.b);
}

// A DRM render node that this process may use: a GPU, or a driver that stands for one.
bool have_gpu_device() {
  for (int minor = 128; minor < 192; ++minor) {
    const std::string node = "/dev/dri/renderD" + std::to_string(minor);
    if (access(node.c_str(), R_OK | W_OK) == 0) return true;
  }
  return false;
}

// Whether the X server can hand GL to a GPU (DRI2 or DRI3); without either,
// GL on it is a software rasteriser. Asked through the libX11 that SDL loaded,
// so that nothing else is linked or loaded.
bool x_server_has_direct_gl(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
    return true;
  }
  void* x11 = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
  if (x11 == nullptr) return true;
  using Query = int (*)(Display*, const char*, int*, int*, int*);
  const auto query = reinterpret_cast<Query>(dlsym(x11, "XQueryExtension"));
  bool direct = true;
  if (query != nullptr) {
    int opcode = 0, event = 0, error = 0;
    direct = query(info.info.x11.display, "DRI3", &opcode, &event, &error) != 0 ||
             query(info.info.x11.display, "DRI2", &opcode, &event, &error) != 0;
  }
  dlclose(x11);
  return direct;
}

// The GL_RENDERER of the renderer's context, when it is a GL one.
std::string gl_renderer_name(SDL_Renderer* renderer) {
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(renderer, &info) != 0 || info.name == nullptr) return {};
  const std::string_view name = info.name;
  if (name == "software") return "software";
  if (name.substr(0, 6) != "opengl") return {};
  using GetString = const unsigned char* (*)(unsigned);
  constexpr unsigned kGlRenderer = 0x1F01;
  const auto get = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  const unsigned char* text = get != nullptr ? get(kGlRenderer) : nullptr;
  return text != nullptr ? reinterpret_cast<const char*>(text) : "";
}

class WindowBackend final : public Backend {
 public:
  explicit WindowBackend(const WindowOptions& options)
      : options_(options),
        counter_start_(SDL_GetPerformanceCounter()),
        counter_hz_(SDL_GetPerformanceFrequency()) {}
  ~WindowBackend() override { close_display(); }
  WindowBackend(const WindowBackend&) = delete;
  WindowBackend& operator=(const WindowBackend&) = delete;

  bool open_display(DisplayMode mode) override;
  void close_display() override;
  void present(bool force) override;
  void refresh(std::uint64_t now) override;
  std::uint64_t now() override;
  void wait(WaitReason reason, std::uint64_t deadline) override;
  void poll_input() override;
  void delay_ms(unsigned milliseconds) override;
  bool show_text_screen(const TextScreen& screen) override;
  void hold_text_screen() override;
  void shut_down() override;

  bool start_video();

 private:
  bool open_window();
  bool create_window(int width, int height, bool fullscreen);
  void fall_back_to_surface();
  bool open_renderer();
  bool open_surface();
  void destroy_window();
  bool showing() const { return window_ != nullptr && (texture_ != nullptr || surface_path_); }
  bool showing_text() const { return text_ != nullptr && display_mode() == DisplayMode::text; }
  bool changed();
  // Something new to show that the refresh limit held back.
  bool present_due_later() { return showing() && !hidden_ && changed() && !dac().mid_entry(); }
  // The picture of the moment as 640 x 480 ARGB: the text screen, or the
  // visual page through the DAC (or through the gentle palette).
  void fill_frame(std::uint32_t* pixels, int pitch_pixels);
  window::Rect picture_box(int width, int height) const {
    return fit_ ? window::fit(width, height) : window::letterbox(width, height);
  }
  void draw_scaled_on_surface(SDL_Surface* surface, const window::Rect& box);
  void schedule_refresh();
  void draw_frame();
  void draw_with_renderer();
  void draw_on_surface();
  void update_palette_tables(const SDL_PixelFormat* surface_format);
  // The colours the page shows through: the DAC's, or with reduced flashing the gentle ones.
  const std::array<std::uint32_t, 256>& shown_colours();
  // Runs events and presents until `deadline`; with `stop_on_key`, returns
  // early once a key has gone into the keyboard buffer.
  void run_until(std::uint64_t deadline, bool stop_on_key);
  // True when the event put a key into the keyboard buffer.
  bool handle(const SDL_Event& event);
  bool drain_events();
  void toggle_fullscreen();
  void say_in_title(const std::string& message);
  void change_volume(int step);

  WindowOptions options_;
  std::uint64_t counter_start_;
  std::uint64_t counter_hz_;

  bool video_started_ = false;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  bool surface_path_ = false;
  SDL_Surface* staging_ = nullptr;  // surface path, for formats and sizes drawn by SDL
  SDL_Surface* last_surface_ = nullptr;
  int last_surface_w_ = 0, last_surface_h_ = 0;
  int measured_frames_ = 0;
  double measured_microseconds_ = 0;
  bool hidden_ = false;
  bool switch_to_surface_ = false;
  std::uint64_t refresh_dac_generation_ = 0;
  std::uint64_t refresh_cycles_ = kPitHz / kFallbackRefreshHz;

  bool shown_once_ = false;
  bool redraw_ = false;  // the window itself lost or resized what it showed
  std::uint64_t shown_video_generation_ = 0;
  std::uint64_t shown_dac_generation_ = 0;
  std::uint64_t last_present_ = 0;
  std::array<std::uint32_t, 256> argb_{};
  std::uint64_t argb_dac_generation_ = 0;
  bool argb_valid_ = false;
  std::array<std::uint32_t, 256> native_{};  // the DAC in the window surface's format
  std::uint64_t native_dac_generation_ = 0;
  std::uint32_t native_format_ = 0;

  // The console's text screen, once it has been shown in the window.
  const TextScreen* text_ = nullptr;
  std::uint64_t shown_text_generation_ = 0;
  bool shown_cursor_ = false;
  bool shown_text_ = false;
  bool holding_ = false;
  bool hold_over_ = false;

  bool fit_ = false;
  // Fit: the picture at a whole zoom with square pixels, then one linear step.
  SDL_Texture* prescaled_ = nullptr;
  SDL_Surface* prescaled_surface_ = nullptr;
  int prescale_ = 0;
  GentlePalette gentle_;
  std::array<std::uint32_t, 256> gentle_argb_{};
  std::uint64_t title_until_ = 0;  // when the title goes back to the program's name
  int volume_ = 100;
  bool muted_ = false;
  window::SavedWindow windowed_;  // the size out of full screen, to be remembered
};

// The drivers that can show a window here. SDL would otherwise go on to its
// invisible ones, and its Wayland probe complains when there is no session.
std::string visible_drivers() {
  const bool x11 = has_env("DISPLAY"), wayland = has_env("WAYLAND_DISPLAY");
  if (!x11 && !wayland) return "kmsdrm";  // the console's own display, if any
  if (x11 && wayland) return "x11,wayland";
  return x11 ? "x11" : "wayland";
}

// Why nothing could be opened, in the user's terms.
std::string no_display_cause(bool chosen_by_user) {
  if (chosen_by_user) return SDL_GetError();
  if (!has_env("DISPLAY") && !has_env("WAYLAND_DISPLAY")) {
    return "DISPLAY and WAYLAND_DISPLAY are not set";
  }
  std::string where;
  if (has_env("DISPLAY")) where = std::string("DISPLAY=") + std::getenv("DISPLAY");
  if (has_env("WAYLAND_DISPLAY")) {
    where += (where.empty() ? "" : ", ") + std::string("WAYLAND_DISPLAY=") +
             std::getenv("WAYLAND_DISPLAY");
  }
  return "cannot open " + where + " (" + SDL_GetError() + ")";
}

bool WindowBackend::start_video() {
  if (video_started_) return true;
  // The platform owns SIGINT and SIGTERM; SDL must not turn them into a quit event.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  const bool chosen_by_user = has_env("SDL_VIDEODRIVER");
  if (!chosen_by_user) SDL_SetHint(SDL_HINT_VIDEODRIVER, visible_drivers().c_str());
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    say_no_display(no_display_cause(chosen_by_user));
    return false;
  }
  const char* driver = SDL_GetCurrentVideoDriver();
  const std::string_view name = driver != nullptr ? driver : "";
  if (name.empty() || name == "offscreen" || name == "dummy") {
    say_no_display("the video driver \"" + std::string(name) + "\" shows nothing");
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return false;
  }
  video_started_ = true;
  return true;
}

bool WindowBackend::open_display(DisplayMode mode) {
  if (mode == DisplayMode::text) {
    // The console in the window keeps it: the text screen shows there again.
    if (text_ != nullptr && window_ != nullptr) {
      redraw_ = true;
      return true;
    }
    close_display();
    return true;
  }
  if (window_ != nullptr) {  // 256 and 16 colours share the window and its memory
    redraw_ = true;
    return true;
  }
  return open_window();
}

bool WindowBackend::open_window() {
  if (!start_video()) return false;

  SDL_Rect usable{0, 0, kScreenWidth, kScreenHeight};
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) {
    SDL_GetDisplayBounds(0, &usable);
  }
  int scale = options_.scale;
  if (scale <= 0) {
    scale = window::default_scale(usable.w, usable.h);
  } else if (scale > window::largest_scale(usable.w, usable.h)) {
    // Port: a window larger than the screen shows nothing whole; say so and fit.
    const int fits = window::largest_scale(usable.w, usable.h);
    std::fprintf(stderr, "quirvan: --scale=%d is larger than the screen; using --scale=%d\n", scale,
                 fits);
    scale = fits;
    options_.scale = fits;
  }
  int width = kScreenWidth * scale, height = kScreenHeight * scale;
  bool fullscreen = options_.fullscreen;
  if (options_.remembered) {
    // Never larger than the desktop now holds, never below the window's minimum.
    width = std::clamp(options_.remembered->width, kMinimumWindowWidth,
                       std::max(usable.w, kMinimumWindowWidth));
    height = std::clamp(options_.remembered->height, kMinimumWindowHeight,
                        std::max(usable.h, kMinimumWindowHeight));
    fullscreen = fullscreen || options_.remembered->fullscreen;
  }
  fit_ = options_.fit;
  volume_ = audio::volume();
  windowed_ = {width, height, false};
  if (!create_window(width, height, fullscreen)) return false;
  window::DisplayFacts facts;
  const char* video_driver = SDL_GetCurrentVideoDriver();
  facts.video_driver = video_driver != nullptr ? video_driver : "";
  const char* render_driver = std::getenv("SDL_RENDER_DRIVER");
  facts.render_driver = render_driver != nullptr ? render_driver : "";
  facts.gpu_device = have_gpu_device();
  facts.server_direct_gl = facts.video_driver != "x11" || x_server_has_direct_gl(window_);
  bool opened = false;
  const window::PresentPath path =
      options_.path ? *options_.path : window::choose_present_path(facts);
  if (path == window::PresentPath::renderer) {
    opened = open_renderer();
    const std::string gl = opened ? gl_renderer_name(renderer_) : std::string();
    if (opened && facts.render_driver.empty() && !options_.path && window::is_software_gl(gl)) {
      // A GPU node, but GL fell back to the CPU: a fresh window takes the surface.
      destroy_window();
      opened = false;
      if (!create_window(width, height, fullscreen)) return false;
    } else if (!opened) {
      destroy_window();
      if (!create_window(width, height, fullscreen)) return false;
    }
  }
  if (!opened) opened = open_surface();
  if (!opened) {
    say_no_display(std::string("cannot open a window: ") + SDL_GetError());
    close_display();
    return false;
  }
  SDL_SetWindowMinimumSize(window_, kMinimumWindowWidth, kMinimumWindowHeight);
  show_pointer(!fullscreen);

  SDL_DisplayMode display{};
  const int index = SDL_GetWindowDisplayIndex(window_);
  if (index >= 0 && SDL_GetCurrentDisplayMode(index, &display) == 0 && display.refresh_rate > 0) {
    refresh_cycles_ = kPitHz / static_cast<std::uint64_t>(display.refresh_rate);
  }
  SDL_StartTextInput();
  shown_once_ = false;
  redraw_ = true;
  present(true);
  return true;
}

bool WindowBackend::create_window(int width, int height, bool fullscreen) {
  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  window_ = SDL_CreateWindow(kTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                             flags);
  if (window_ == nullptr) {
    say_no_display(std::string("cannot open a window: ") + SDL_GetError());
    return false;
  }
  hidden_ = false;
  return true;
}

bool WindowBackend::open_renderer() {
  renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED);
  if (renderer_ == nullptr) return false;
  texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                               kScreenWidth, kScreenHeight);
  measured_frames_ = 0;
  measured_microseconds_ = 0;
  return texture_ != nullptr;
}

bool WindowBackend::open_surface() {
  // Without it SDL builds the window surface on a hidden accelerated renderer,
  // which on a machine without a GPU is the software GL this path avoids.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_GetWindowSurface(window_) == nullptr) return false;
  staging_ =
      SDL_CreateRGBSurfaceWithFormat(0, kScreenWidth, kScreenHeight, 32, SDL_PIXELFORMAT_ARGB8888);
  if (staging_ == nullptr) return false;
  surface_path_ = true;
  last_surface_ = nullptr;
  return true;
}

void WindowBackend::destroy_window() {
  if (prescaled_ != nullptr) SDL_DestroyTexture(prescaled_);
  if (prescaled_surface_ != nullptr) SDL_FreeSurface(prescaled_surface_);
  prescaled_ = nullptr;
  prescaled_surface_ = nullptr;
  prescale_ = 0;
  if (texture_ != nullptr) SDL_DestroyTexture(texture_);
  if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
  if (staging_ != nullptr) SDL_FreeSurface(staging_);
  if (window_ != nullptr) SDL_DestroyWindow(window_);
  texture_ = nullptr;
  renderer_ = nullptr;
  staging_ = nullptr;
  window_ = nullptr;
  surface_path_ = false;
  last_surface_ = nullptr;
  argb_valid_ = false;
  native_format_ = 0;
}

void WindowBackend::close_display() {
  // The console in the window keeps it for the text screen.
  if (text_ != nullptr && window_ != nullptr) {
    redraw_ = true;
    return;
  }
  destroy_window();
  set_next_refresh(kNoRefresh);
  if (video_started_) {
    // Only video: the audio device may still be open under SDL.
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    video_started_ = false;
  }
}

void WindowBackend::shut_down() {
  if (window_ != nullptr && !options_.state_path.empty()) {
    window::SavedWindow state = windowed_;
    state.fullscreen = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    if (!window::save_window_state(options_.state_path, state)) {
      std::fprintf(stderr, "quirvan: cannot remember the window in %s\n",
                   options_.state_path.c_str());
    }
  }
  text_ = nullptr;
  close_display();
}

bool WindowBackend::show_text_screen(const TextScreen& screen) {
  text_ = &screen;
  if (window_ == nullptr && !open_window()) {
    text_ = nullptr;
    return false;
  }
  if (showing_text()) present(true);
  return true;
}

void WindowBackend::hold_text_screen() {
  if (!showing_text() || window_ == nullptr) return;
  present(true);
  clear_keyboard();
  holding_ = true;
  hold_over_ = false;
  while (!hold_over_ && keyboard_empty()) {
    run_until(now() + kPitHz, true);
    check_signals();  // SIGTERM ends the wait too
  }
  holding_ = false;
}

bool WindowBackend::changed() {
  if (!shown_once_ || redraw_) return true;
  if (showing_text()) {
    return !shown_text_ || text_->generation() != shown_text_generation_ ||
           window::cursor_on_at(now()) != shown_cursor_;
  }
  return shown_text_ || video().generation != shown_video_generation_ ||
         dac().generation() != shown_dac_generation_ ||
         (options_.reduced_flashing && gentle_.moving());
}

void WindowBackend::present(bool force) {
  // Hidden or minimised, nothing is seen; what changed meanwhile shows on return.
  if (!showing() || hidden_) return;
  if (!changed()) return;
  // Half an entry written is half a palette: wait for its third component.
  if (dac().mid_entry()) return;
  const std::uint64_t t = now();
  if (!force && shown_once_ && t - last_present_ < refresh_cycles_) {
    schedule_refresh();
    return;
  }
  draw_frame();
  if (switch_to_surface_) {
    fall_back_to_surface();
    draw_frame();
  }
  shown_once_ = true;
  redraw_ = false;
  last_present_ = t;
  refresh_dac_generation_ = dac().generation();
  schedule_refresh();
}

// The renderer's frames cost what a software GL costs: the same window on the
// surface instead, its size and full screen kept.
void WindowBackend::fall_back_to_surface() {
  switch_to_surface_ = false;
  int width = 0, height = 0;
  SDL_GetWindowSize(window_, &width, &height);
  const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
  destroy_window();
  if (!create_window(width, height, full) || !open_surface()) {
    say_no_display(std::string("cannot open a window: ") + SDL_GetError());
    dos_exit(1);
  }
  SDL_SetWindowMinimumSize(window_, kMinimumWindowWidth, kMinimumWindowHeight);
  redraw_ = true;
}

// The next interrupt point at which a change drawn without a wait may show.
void WindowBackend::schedule_refresh() {
  set_next_refresh(showing() && !hidden_ ? last_present_ + refresh_cycles_ : kNoRefresh);
}

void WindowBackend::refresh(std::uint64_t t) {
  // A palette being loaded changes the DAC between interrupt points: the frame
  // waits until a point finds it as the last one left it, so it is never half old.
  const std::uint64_t generation = dac().generation();
  const bool settled = generation == refresh_dac_generation_;
  refresh_dac_generation_ = generation;
  if (!settled || dac().mid_entry()) return;
  if (!changed()) {
    set_next_refresh(t + refresh_cycles_);
    return;
  }
  present(false);
}

void WindowBackend::draw_frame() {
  if (title_until_ != 0 && now() >= title_until_) {
    SDL_SetWindowTitle(window_, kTitle);
    title_until_ = 0;
  }
  if (showing_text()) {
    shown_text_generation_ = text_->generation();
    shown_cursor_ = window::cursor_on_at(now());
  } else if (options_.reduced_flashing) {
    gentle_.follow(dac().entries(), now());
  }
  if (surface_path_) {
    draw_on_surface();
  } else {
    const std::uint64_t start = SDL_GetPerformanceCounter();
    draw_with_renderer();
    // The first frames tell a GL that draws on the CPU from a GPU.
    if (measured_frames_ < 8) {
      ++measured_frames_;
      if (measured_frames_ > 2) {
        measured_microseconds_ +=
            static_cast<double>(SDL_GetPerformanceCounter() - start) * 1e6 / counter_hz_;
      }
      if (measured_frames_ == 8 &&
          measured_microseconds_ / 6 > window::kSoftwareFrameMicroseconds &&
          std::getenv("SDL_RENDER_DRIVER") == nullptr) {
        switch_to_surface_ = true;
      }
    }
  }
  shown_video_generation_ = video().generation;
  shown_dac_generation_ = dac().generation();
  shown_text_ = showing_text();
}

const std::array<std::uint32_t, 256>& WindowBackend::shown_colours() {
  if (options_.reduced_flashing) {
    gentle_argb_ = gentle_.argb();
    return gentle_argb_;
  }
  const Dac& palette = dac();
  if (!argb_valid_ || argb_dac_generation_ != palette.generation()) {
    for (std::size_t i = 0; i < argb_.size(); ++i) argb_[i] = to_argb(palette.entries()[i]);
    argb_dac_generation_ = palette.generation();
    argb_valid_ = true;
  }
  return argb_;
}

void WindowBackend::fill_frame(std::uint32_t* pixels, int pitch_pixels) {
  if (showing_text()) {
    window::draw_text_frame(*text_, shown_cursor_, pixels, pitch_pixels);
    return;
  }
  const std::array<std::uint32_t, 256>& colours = shown_colours();
  const VideoMemory& memory = video();
  const auto& page = memory.pages[static_cast<std::size_t>(memory.visual_page & 1)];
  for (int y = 0; y < kScreenHeight; ++y) {
    std::uint32_t* row = pixels + static_cast<std::ptrdiff_t>(y) * pitch_pixels;
    const std::uint8_t* source = page.data() + static_cast<std::ptrdiff_t>(y) * kScreenWidth;
    for (int x = 0; x < kScreenWidth; ++x) row[x] = colours[source[x]];
  }
}

void WindowBackend::update_palette_tables(const SDL_PixelFormat* surface_format) {
  const Dac& palette = dac();
  if (surface_format == nullptr) {
    shown_colours();
    return;
  }
  if (options_.reduced_flashing) {
    // The gentle colours move between DAC writes: mapped again for each frame.
    const std::array<std::uint32_t, 256>& colours = shown_colours();
    for (std::size_t i = 0; i < native_.size(); ++i) {
      const std::uint32_t c = colours[i];
      native_[i] = SDL_MapRGB(surface_format, (c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF);
    }
    native_format_ = 0;
    return;
  }
  if (native_format_ != surface_format->format || native_dac_generation_ != palette.generation()) {
    for (std::size_t i = 0; i < native_.size(); ++i) {
      const Rgb6& c = palette.entries()[i];
      native_[i] = SDL_MapRGB(surface_format, to_8_bits(c.r), to_8_bits(c.g), to_8_bits(c.b));
    }
    native_format_ = surface_format->format;
    native_dac_generation_ = palette.generation();
  }
}

void WindowBackend::draw_on_surface() {
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (surface == nullptr) return;
  const window::Rect box = picture_box(surface->w, surface->h);
  if (box.w <= 0 || box.h <= 0) return;
  const bool whole = surface != last_surface_ || surface->w != last_surface_w_ ||
                     surface->h != last_surface_h_ || redraw_;
  const VideoMemory& memory = video();
  const auto& page = memory.pages[static_cast<std::size_t>(memory.visual_page & 1)];
  const int scale = box.w / kScreenWidth;
  const bool direct = !showing_text() && surface->format->BytesPerPixel == 4 && scale >= 1 &&
                      box.w == kScreenWidth * scale && box.h == kScreenHeight * scale;
  if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;
  if (whole) SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
  if (direct) {
    // Each visual-page byte through the DAC's table straight into the window's
    // pixels, each row widened, then copied down for the other rows of its scale.
    update_palette_tables(surface->format);
    auto* base = static_cast<std::uint8_t*>(surface->pixels) +
                 static_cast<std::ptrdiff_t>(box.y) * surface->pitch +
                 static_cast<std::ptrdiff_t>(box.x) * 4;
    const std::size_t row_bytes = static_cast<std::size_t>(box.w) * 4;
    for (int y = 0; y < kScreenHeight; ++y) {
      auto* first = base + static_cast<std::ptrdiff_t>(y) * scale * surface->pitch;
      auto* row = reinterpret_cast<std::uint32_t*>(first);
      const std::uint8_t* source = page.data() + static_cast<std::ptrdiff_t>(y) * kScreenWidth;
      if (scale == 1) {
        for (int x = 0; x < kScreenWidth; ++x) row[x] = native_[source[x]];
      } else {
        for (int x = 0; x < kScreenWidth; ++x) {
          const std::uint32_t pixel = native_[source[x]];
          for (int i = 0; i < scale; ++i) *row++ = pixel;
        }
      }
      for (int copy = 1; copy < scale; ++copy) {
        std::memcpy(first + static_cast<std::ptrdiff_t>(copy) * surface->pitch, first, row_bytes);
      }
    }
  }
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  if (!direct) {
    // The text screen, other pixel formats, fit, and a window smaller than the
    // picture: SDL converts and scales.
    fill_frame(static_cast<std::uint32_t*>(staging_->pixels), staging_->pitch / 4);
    draw_scaled_on_surface(surface, box);
  }
  if (whole) {
    SDL_UpdateWindowSurface(window_);
  } else {
    const SDL_Rect picture{box.x, box.y, box.w, box.h};
    SDL_UpdateWindowSurfaceRects(window_, &picture, 1);
  }
  last_surface_ = surface;
  last_surface_w_ = surface->w;
  last_surface_h_ = surface->h;
}

void WindowBackend::draw_scaled_on_surface(SDL_Surface* surface, const window::Rect& box) {
  SDL_Rect target{box.x, box.y, box.w, box.h};
  const bool whole = box.w % kScreenWidth == 0 && box.h % kScreenHeight == 0;
  if (fit_ && !whole) {
    // Sharp at any size: a whole zoom with square pixels, then one linear step.
    const int k = window::fit_prescale(box);
    if (prescaled_surface_ == nullptr || prescale_ != k ||
        prescaled_surface_->format->format != surface->format->format) {
      if (prescaled_surface_ != nullptr) SDL_FreeSurface(prescaled_surface_);
      prescaled_surface_ = SDL_CreateRGBSurfaceWithFormat(0, kScreenWidth * k, kScreenHeight * k,
                                                          32, surface->format->format);
      prescale_ = k;
    }
    if (prescaled_surface_ != nullptr && surface->format->BytesPerPixel == 4 &&
        SDL_BlitScaled(staging_, nullptr, prescaled_surface_, nullptr) == 0 &&
        SDL_SoftStretchLinear(prescaled_surface_, nullptr, surface, &target) == 0) {
      return;
    }
  }
  SDL_BlitScaled(staging_, nullptr, surface, &target);
}

void WindowBackend::draw_with_renderer() {
  void* locked = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(texture_, nullptr, &locked, &pitch) == 0) {
    fill_frame(static_cast<std::uint32_t*>(locked), pitch / 4);
    SDL_UnlockTexture(texture_);
  }

  int width = 0, height = 0;
  SDL_GetRendererOutputSize(renderer_, &width, &height);
  const window::Rect box = picture_box(width, height);
  const SDL_Rect target{box.x, box.y, box.w, box.h};
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  const bool whole = box.w % kScreenWidth == 0 && box.h % kScreenHeight == 0;
  if (fit_ && !whole) {
    const int k = window::fit_prescale(box);
    if (prescaled_ == nullptr || prescale_ != k) {
      if (prescaled_ != nullptr) SDL_DestroyTexture(prescaled_);
      prescaled_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                     kScreenWidth * k, kScreenHeight * k);
      if (prescaled_ != nullptr) SDL_SetTextureScaleMode(prescaled_, SDL_ScaleModeLinear);
      prescale_ = k;
    }
    if (prescaled_ != nullptr && SDL_SetRenderTarget(renderer_, prescaled_) == 0) {
      SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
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

std::uint64_t WindowBackend::now() {
  const std::uint64_t elapsed = SDL_GetPerformanceCounter() - counter_start_;
  // Split so that elapsed x kPitHz never overflows.
  return elapsed / counter_hz_ * kPitHz + elapsed % counter_hz_ * kPitHz / counter_hz_;
}

void WindowBackend::run_until(std::uint64_t deadline, bool stop_on_key) {
  for (;;) {
    present(false);
    if (drain_events() && stop_on_key) return;
    const std::uint64_t t = now();
    if (t >= deadline) return;
    std::uint64_t wake = deadline;
    if (present_due_later()) wake = std::min(wake, last_present_ + refresh_cycles_);
    if (showing_text() && showing()) {
      wake = std::min(wake, (t / window::kCursorBlinkCycles + 1) * window::kCursorBlinkCycles);
    }
    if (title_until_ != 0) wake = std::min(wake, std::max(title_until_, t));
    // Whole milliseconds, rounded up so that the clock has passed `wake` on return.
    // A second at most, so that the product cannot overflow and signals are seen.
    const std::uint64_t cycles = std::min<std::uint64_t>(wake > t ? wake - t : 0, kPitHz);
    const int ms = static_cast<int>((cycles * 1000 + kPitHz - 1) / kPitHz);
    if (!video_started_) {
      std::this_thread::sleep_for(std::chrono::milliseconds(std::max(ms, 1)));
      continue;
    }
    SDL_Event event;
    if (ms > 0 && SDL_WaitEventTimeout(&event, ms) == 1 && handle(event) && stop_on_key) return;
  }
}

void WindowBackend::wait(WaitReason /*reason*/, std::uint64_t deadline) {
  run_until(deadline, true);
}

void WindowBackend::poll_input() {
  drain_events();
}

void WindowBackend::delay_ms(unsigned milliseconds) {
  // A delay is a moment to be seen, but no more than once a refresh: run_until
  // shows a step the refresh held back as soon as the refresh allows.
  run_until(now() + std::uint64_t{milliseconds} * kPitHz / 1000, false);
}

bool WindowBackend::drain_events() {
  if (!video_started_) return false;
  bool key = false;
  SDL_Event event;
  while (SDL_PollEvent(&event) == 1) key = handle(event) || key;
  return key;
}

bool WindowBackend::handle(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT:
      if (holding_) {
        hold_over_ = true;
        return true;
      }
      dos_exit(0);
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
        if (holding_) {
          hold_over_ = true;
          return true;
        }
        dos_exit(0);
      }
      if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED && window_ != nullptr &&
          (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) == 0) {
        windowed_.width = event.window.data1;
        windowed_.height = event.window.data2;
      }
      switch (event.window.event) {
        case SDL_WINDOWEVENT_HIDDEN:
        case SDL_WINDOWEVENT_MINIMIZED:
          hidden_ = true;
          break;
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
          hidden_ = false;
          break;
        default:
          break;
      }
      redraw_ = true;  // exposed, resized, shown: draw again at the next present
      schedule_refresh();
      return false;
    case SDL_KEYDOWN: {
      const window::KeyAction action =
          window::translate_key(event.key.keysym.sym, event.key.keysym.mod);
      switch (action.kind) {
        case window::KeyAction::Kind::bytes:
          if (action.count == 2) {
            push_extended_key(action.bytes[1]);
          } else {
            push_key(action.bytes[0]);
          }
          return true;
        case window::KeyAction::Kind::toggle_fullscreen:
          if (event.key.repeat == 0) toggle_fullscreen();
          return false;
        case window::KeyAction::Kind::screenshot:
          if (event.key.repeat == 0)
            say_in_title(window::take_screenshot(showing_text() ? text_ : nullptr));
          return false;
        case window::KeyAction::Kind::switch_scaling:
          if (event.key.repeat == 0) {
            fit_ = !fit_;
            redraw_ = true;
            say_in_title(fit_ ? "scaling: fit" : "scaling: whole multiples");
          }
          return false;
        case window::KeyAction::Kind::mute:
          if (event.key.repeat == 0) {
            muted_ = !muted_;
            audio::set_volume(muted_ ? 0 : volume_);
            say_in_title(muted_ ? "sound off" : "sound on, volume " + std::to_string(volume_));
          }
          return false;
        case window::KeyAction::Kind::volume_down:
          change_volume(-kVolumeStep);
          return false;
        case window::KeyAction::Kind::volume_up:
          change_volume(kVolumeStep);
          return false;
        case window::KeyAction::Kind::none:
          return false;
      }
      return false;
    }
    case SDL_TEXTINPUT: {
      const auto bytes = window::text_to_cp437(event.text.text);
      for (const std::uint8_t b : bytes) push_key(b);
      return !bytes.empty();
    }
    default:
      return false;
  }
}

void WindowBackend::say_in_title(const std::string& message) {
  if (window_ == nullptr || message.empty()) return;
  SDL_SetWindowTitle(window_, (std::string(kTitle) + " - " + message).c_str());
  title_until_ = std::max<std::uint64_t>(now() + kTitleMessageCycles, 1);
}

void WindowBackend::change_volume(int step) {
  volume_ = std::clamp(volume_ + step, 0, 100);
  muted_ = false;
  audio::set_volume(volume_);
  say_in_title("volume " + std::to_string(volume_));
}

void WindowBackend::toggle_fullscreen() {
  if (window_ == nullptr) return;
  const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
  SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  show_pointer(full);
  redraw_ = true;
}

}  // namespace

std::unique_ptr<Backend> make_window_backend(const WindowOptions& options) {
  return std::make_unique<WindowBackend>(options);
}

bool window_display_available(Backend& backend) {
  return static_cast<WindowBackend&>(backend).start_video();
}

}  // namespace pc
