// The window backend: runs an SDL2 window (its life, its events and keys, its
// title) and keeps the wall clock; the presenter shows the frames in it.
#include "platform/window/window_backend.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "i18n/translate.h"
#include "platform/dos.h"
#include "platform/endings.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/memory.h"
#include "platform/pic.h"
#include "platform/process.h"
#include "platform/window/window_display_facts.h"
#include "platform/window/window_geometry.h"
#include "platform/window/window_keys.h"
#include "platform/window/window_presenter.h"
#include "platform/window/window_recording.h"
#include "platform/window/window_screenshot.h"
#include "platform/window/window_title.h"
#include "platform/window/window_volume.h"

namespace pc {
namespace {

constexpr int kMinimumWindowWidth = kScreenWidth / 2;
constexpr int kMinimumWindowHeight = kScreenHeight / 2;

// One line for the whole run, though the system tries a second mode after the
// first fails; its own failure message follows.
void say_no_display(std::string_view cause) {
  static bool said = false;
  if (said) return;
  said = true;
  std::string line(cause);
  std::replace(line.begin(), line.end(), '\n', ' ');
  std::fprintf(stderr, _("quirvan: no display: %s; run with --headless to go without a window\n"),
               line.c_str());
}

// What SDL said of the call that just failed. Port: when it ran out of memory
// the run ends as for the port's own allocations; no display is no cure for that.
std::string sdl_error() {
  const std::string error = SDL_GetError();
  // SDL's own words for a failed allocation (SDL_OutOfMemory).
  if (error == "Out of memory") out_of_memory(Ending::machine_memory, _("the window"));
  return error;
}

// The viewer has no use for the mouse; over a full screen its pointer only hides the picture.
void show_pointer(bool shown) {
  SDL_ShowCursor(shown ? SDL_ENABLE : SDL_DISABLE);
}

bool has_env(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

// The encoder's news wakes the window from its wait for events.
void wake_the_window() {
  SDL_Event event{};
  event.type = SDL_USEREVENT;
  SDL_PushEvent(&event);
}

window::RecordingSettings recording_settings(const WindowOptions& options) {
  window::RecordingSettings settings;
  settings.extension = options.recording_extension;
  settings.scale = options.video_scale;
  settings.wake = wake_the_window;
  return settings;
}

class WindowBackend final : public Backend {
 public:
  explicit WindowBackend(const WindowOptions& options)
      : options_(options),
        presenter_(options.reduced_flashing),
        recording_(recording_settings(options)),
        counter_start_(SDL_GetPerformanceCounter()),
        counter_hz_(SDL_GetPerformanceFrequency()) {
    presenter_.set_observer([this](const window::Picture& picture, std::uint64_t when) {
      recording_.frame(picture, when);
      if (observer_) observer_(picture, when);
    });
  }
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
  void observe_frames(window::FrameObserver observer) { observer_ = std::move(observer); }

 private:
  bool open_window();
  bool create_window(int width, int height, bool fullscreen);
  void fall_back_to_surface();
  void destroy_window();
  // Its size and full screen, for the next run.
  void remember_window();
  // Runs events and presents until `deadline`; with `stop_on_key`, returns
  // early once a key has gone into the keyboard buffer.
  void run_until(std::uint64_t deadline, bool stop_on_key);
  // True when the event put a key into the keyboard buffer.
  bool handle(const SDL_Event& event);
  bool push_keys(const std::vector<std::uint8_t>& bytes);
  void own_key(window::KeyKind kind, bool repeat);
  bool drain_events();
  void toggle_fullscreen();
  void toggle_recording();
  // The title says "recording" for as long as it lasts.
  void say_whether_recording() {
    title_.set_standing(window_, recording_.active() ? _("recording") : "");
  }
  void say_in_title(const std::string& message) { title_.say(window_, message, now()); }

  WindowOptions options_;
  window::Presenter presenter_;
  window::Recording recording_;
  window::FrameObserver observer_;
  std::uint64_t counter_start_;
  std::uint64_t counter_hz_;

  bool video_started_ = false;
  SDL_Window* window_ = nullptr;
  bool holding_ = false;
  bool hold_over_ = false;
  window::TitleMessages title_;
  window::VolumeKeys volume_;
  window::KeyEvents keys_;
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
  if (chosen_by_user) return sdl_error();
  if (!has_env("DISPLAY") && !has_env("WAYLAND_DISPLAY")) {
    return _("DISPLAY and WAYLAND_DISPLAY are not set");
  }
  std::string where;
  if (has_env("DISPLAY")) where = std::string("DISPLAY=") + std::getenv("DISPLAY");
  if (has_env("WAYLAND_DISPLAY")) {
    where += (where.empty() ? "" : ", ") + std::string("WAYLAND_DISPLAY=") +
             std::getenv("WAYLAND_DISPLAY");
  }
  return i18n::format(_("cannot open %s (%s)"), where.c_str(), sdl_error().c_str());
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
    say_no_display(
        i18n::format(_("the video driver \"%s\" shows nothing"), std::string(name).c_str()));
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return false;
  }
  video_started_ = true;
  return true;
}

bool WindowBackend::open_display(DisplayMode mode) {
  if (mode == DisplayMode::text) {
    // The console in the window keeps it: the text screen shows there again.
    if (presenter_.text_screen() != nullptr && window_ != nullptr) {
      presenter_.redraw();
      return true;
    }
    close_display();
    return true;
  }
  if (window_ != nullptr) {  // 256 and 16 colours share the window and its memory
    presenter_.redraw();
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
    std::fprintf(stderr, _("quirvan: --scale=%d is larger than the screen; using --scale=%d\n"),
                 scale, fits);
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
  presenter_.set_fit(options_.fit);
  volume_.start();
  windowed_ = {width, height, false};
  if (!create_window(width, height, fullscreen)) return false;
  const window::DisplayFacts facts = window::display_facts(window_);
  bool opened = false;
  const window::PresentPath path =
      options_.path ? *options_.path : window::choose_present_path(facts);
  if (path == window::PresentPath::renderer) {
    opened = presenter_.open_renderer(window_);
    const std::string gl = opened ? window::gl_renderer_name(presenter_.renderer()) : std::string();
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
  if (!opened) opened = presenter_.open_surface(window_);
  if (!opened) {
    say_no_display(i18n::format(_("cannot open a window: %s"), sdl_error().c_str()));
    close_display();
    return false;
  }
  SDL_SetWindowMinimumSize(window_, kMinimumWindowWidth, kMinimumWindowHeight);
  show_pointer(!fullscreen);

  SDL_DisplayMode display{};
  const int index = SDL_GetWindowDisplayIndex(window_);
  if (index >= 0 && SDL_GetCurrentDisplayMode(index, &display) == 0) {
    presenter_.set_refresh_rate(display.refresh_rate);
  }
  SDL_StartTextInput();
  present(true);
  return true;
}

bool WindowBackend::create_window(int width, int height, bool fullscreen) {
  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  window_ = SDL_CreateWindow(window::kTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                             height, flags);
  if (window_ == nullptr) {
    say_no_display(i18n::format(_("cannot open a window: %s"), sdl_error().c_str()));
    return false;
  }
  presenter_.set_hidden(false);
  // A window made again while recording still says so.
  say_whether_recording();
  return true;
}

void WindowBackend::destroy_window() {
  presenter_.close();
  if (window_ != nullptr) SDL_DestroyWindow(window_);
  window_ = nullptr;
}

void WindowBackend::close_display() {
  // The console in the window keeps it for the text screen.
  if (presenter_.text_screen() != nullptr && window_ != nullptr) {
    presenter_.redraw();
    return;
  }
  // Whichever way the window goes (closegraph, the exit), it is remembered first.
  remember_window();
  destroy_window();
  set_next_refresh(kNoRefresh);
  if (video_started_) {
    // Only video: the audio device may still be open under SDL.
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    video_started_ = false;
  }
}

void WindowBackend::remember_window() {
  if (window_ == nullptr || options_.state_path.empty()) return;
  window::SavedWindow state = windowed_;
  state.fullscreen = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
  if (!window::save_window_state(options_.state_path, state)) {
    std::fprintf(stderr, _("quirvan: cannot remember the window in %s\n"),
                 options_.state_path.c_str());
  }
}

void WindowBackend::shut_down() {
  // A recording under way is finished, whatever ended the run.
  recording_.finish(now());
  presenter_.set_text_screen(nullptr);
  close_display();
}

bool WindowBackend::show_text_screen(const TextScreen& screen) {
  presenter_.set_text_screen(&screen);
  if (window_ == nullptr && !open_window()) {
    presenter_.set_text_screen(nullptr);
    return false;
  }
  if (presenter_.showing_text()) present(true);
  return true;
}

void WindowBackend::hold_text_screen() {
  if (!presenter_.showing_text() || window_ == nullptr) return;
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

void WindowBackend::present(bool force) {
  if (!presenter_.present(force, now())) return;
  if (presenter_.wants_surface()) {
    fall_back_to_surface();
    presenter_.present(true, now());
  }
  title_.end_if_due(window_, now());
}

// The renderer's frames cost what a software GL costs: the same window on the
// surface instead, its size and full screen kept.
void WindowBackend::fall_back_to_surface() {
  int width = 0, height = 0;
  SDL_GetWindowSize(window_, &width, &height);
  const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
  destroy_window();
  if (!create_window(width, height, full) || !presenter_.open_surface(window_)) {
    say_no_display(i18n::format(_("cannot open a window: %s"), sdl_error().c_str()));
    end_with(Ending::lost_window);
  }
  SDL_SetWindowMinimumSize(window_, kMinimumWindowWidth, kMinimumWindowHeight);
}

void WindowBackend::refresh(std::uint64_t t) {
  if (presenter_.refresh_due(t)) present(false);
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
    // Ended here, not only with a frame: a still screen shows none to end it with.
    title_.end_if_due(window_, t);
    if (t >= deadline) return;
    std::uint64_t wake = std::min(deadline, presenter_.next_wake(t));
    if (title_.until() != 0) wake = std::min(wake, std::max(title_.until(), t));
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
  // Nothing more waiting: the last key's text, if any, has come.
  keys_.settle();
  return push_keys(keys_.take()) || key;
}

bool WindowBackend::handle(const SDL_Event& event) {
  if (event.type == SDL_TEXTINPUT) {
    keys_.text(event.text.text);
    return push_keys(keys_.take());
  }
  // Any other event comes after the last key's text, if it typed any.
  keys_.settle();
  const bool settled = push_keys(keys_.take());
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
          presenter_.set_hidden(true);
          break;
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
          presenter_.set_hidden(false);
          break;
        default:
          break;
      }
      presenter_.redraw();  // exposed, resized, shown: draw again at the next present
      presenter_.schedule_refresh();
      return settled;
    case SDL_KEYDOWN: {
      own_key(keys_.press(event.key.keysym.sym, event.key.keysym.mod), event.key.repeat != 0);
      return push_keys(keys_.take()) || settled;
    }
    case SDL_USEREVENT:
      if (const auto news = recording_.news()) say_in_title(*news);
      return settled;
    default:
      return settled;
  }
}

bool WindowBackend::push_keys(const std::vector<std::uint8_t>& bytes) {
  for (const std::uint8_t b : bytes) push_key(b);
  return !bytes.empty();
}

void WindowBackend::own_key(window::KeyKind kind, bool repeat) {
  switch (kind) {
    case window::KeyKind::toggle_fullscreen:
      if (!repeat) toggle_fullscreen();
      return;
    case window::KeyKind::screenshot:
      if (!repeat) {
        say_in_title(window::take_screenshot(presenter_.showing_text() ? presenter_.text_screen()
                                                                       : nullptr));
      }
      return;
    case window::KeyKind::record:
      if (!repeat) toggle_recording();
      return;
    case window::KeyKind::switch_scaling:
      if (!repeat) {
        presenter_.set_fit(!presenter_.fit());
        say_in_title(presenter_.fit() ? _("scaling: fit") : _("scaling: whole multiples"));
      }
      return;
    case window::KeyKind::mute:
      if (!repeat) say_in_title(volume_.toggle_mute());
      return;
    case window::KeyKind::volume_down:
      say_in_title(volume_.change(-window::VolumeKeys::kStep));
      return;
    case window::KeyKind::volume_up:
      say_in_title(volume_.change(window::VolumeKeys::kStep));
      return;
    case window::KeyKind::none:
    case window::KeyKind::bytes:
    case window::KeyKind::alt_code:
      return;
  }
}

void WindowBackend::toggle_recording() {
  say_in_title(recording_.toggle(now()));
  say_whether_recording();
  // The first frame is what shows now, changed or not.
  presenter_.redraw();
}

void WindowBackend::toggle_fullscreen() {
  if (window_ == nullptr) return;
  const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
  SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  show_pointer(full);
  presenter_.redraw();
}

}  // namespace

std::unique_ptr<Backend> make_window_backend(const WindowOptions& options) {
  return std::make_unique<WindowBackend>(options);
}

bool window_display_available(Backend& backend) {
  return static_cast<WindowBackend&>(backend).start_video();
}

void observe_window_frames(Backend& backend, window::FrameObserver observer) {
  static_cast<WindowBackend&>(backend).observe_frames(std::move(observer));
}

}  // namespace pc
