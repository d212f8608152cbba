// The window backend: shows the visual page through the DAC in an SDL2 window,
// turns the window's keys into BIOS keyboard bytes and keeps the wall clock.
#include "platform/window/window_backend.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <thread>

#include "platform/audio/audio.h"
#include "platform/dac.h"
#include "platform/dos.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/process.h"
#include "platform/text_screen.h"
#include "platform/window/gentle_palette.h"
#include "platform/window/window_geometry.h"
#include "platform/window/window_keys.h"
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
  std::uint64_t now() override;
  void wait(WaitReason reason, std::uint64_t deadline) override;
  void poll_input() override;
  void delay_ms(unsigned milliseconds) override;
  bool show_text_screen(const TextScreen& screen) override;
  void hold_text_screen() override;
  void shut_down() override;

  bool start_video();

 private:
  bool create_window();
  void destroy_window();
  bool showing_text() const { return text_ != nullptr && display_mode() == DisplayMode::text; }
  void copy_to_window(const SDL_Rect& target);
  bool changed();
  // Something new to show that the refresh limit held back.
  bool present_due_later() { return texture_ != nullptr && changed() && !dac().mid_entry(); }
  void draw_frame();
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
  std::uint64_t refresh_cycles_ = kPitHz / kFallbackRefreshHz;

  bool shown_once_ = false;
  bool redraw_ = false;  // the window itself lost or resized what it showed
  std::uint64_t shown_video_generation_ = 0;
  std::uint64_t shown_dac_generation_ = 0;
  std::uint64_t last_present_ = 0;
  std::array<std::uint32_t, 256> argb_{};
  std::uint64_t argb_dac_generation_ = 0;
  bool argb_valid_ = false;

  // The console's text screen, once it has been shown in the window.
  const TextScreen* text_ = nullptr;
  std::uint64_t shown_text_generation_ = 0;
  bool shown_cursor_ = false;
  bool shown_text_ = false;
  bool holding_ = false;
  bool hold_over_ = false;

  bool fit_ = false;
  SDL_Texture* prescaled_ = nullptr;  // fit: the picture at a whole zoom, then scaled linearly
  int prescale_ = 0;
  window::GentlePalette gentle_;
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
  return create_window();
}

bool WindowBackend::create_window() {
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
  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  fit_ = options_.fit;
  volume_ = audio::volume();
  windowed_ = {width, height, false};
  window_ = SDL_CreateWindow(kTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                             flags);
  if (window_ != nullptr) {
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED);
    if (renderer_ == nullptr) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  }
  if (renderer_ != nullptr) {
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                 kScreenWidth, kScreenHeight);
  }
  if (texture_ == nullptr) {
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

void WindowBackend::close_display() {
  // The console in the window keeps it for the text screen.
  if (text_ != nullptr && window_ != nullptr) {
    redraw_ = true;
    return;
  }
  destroy_window();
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
  destroy_window();
}

bool WindowBackend::show_text_screen(const TextScreen& screen) {
  text_ = &screen;
  if (window_ == nullptr && !create_window()) {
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

void WindowBackend::destroy_window() {
  if (prescaled_ != nullptr) SDL_DestroyTexture(prescaled_);
  prescaled_ = nullptr;
  prescale_ = 0;
  if (texture_ != nullptr) SDL_DestroyTexture(texture_);
  if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
  if (window_ != nullptr) SDL_DestroyWindow(window_);
  texture_ = nullptr;
  renderer_ = nullptr;
  window_ = nullptr;
  if (video_started_) {
    // Only video: the audio device may still be open under SDL.
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    video_started_ = false;
  }
}

bool WindowBackend::changed() {
  if (!shown_once_ || redraw_) return true;
  if (showing_text()) {
    return !shown_text_ || text_->generation() != shown_text_generation_ ||
           window::cursor_on_at(now()) != shown_cursor_;
  }
  return shown_text_ || video().generation != shown_video_generation_ ||
         dac().generation() != shown_dac_generation_ || gentle_.moving();
}

void WindowBackend::present(bool force) {
  if (texture_ == nullptr || !changed()) return;
  // Half an entry written is half a palette: wait for its third component.
  if (dac().mid_entry()) return;
  const std::uint64_t t = now();
  if (!force && shown_once_ && t - last_present_ < refresh_cycles_) return;
  draw_frame();
  shown_once_ = true;
  redraw_ = false;
  last_present_ = t;
}

void WindowBackend::draw_frame() {
  if (title_until_ != 0 && now() >= title_until_) {
    SDL_SetWindowTitle(window_, kTitle);
    title_until_ = 0;
  }
  if (showing_text()) {
    void* locked = nullptr;
    int pitch = 0;
    const bool cursor = window::cursor_on_at(now());
    if (SDL_LockTexture(texture_, nullptr, &locked, &pitch) == 0) {
      window::draw_text_frame(*text_, cursor, static_cast<std::uint32_t*>(locked), pitch / 4);
      SDL_UnlockTexture(texture_);
    }
    shown_text_generation_ = text_->generation();
    shown_cursor_ = cursor;
    shown_text_ = true;
    argb_valid_ = false;
    int width = 0, height = 0;
    SDL_GetRendererOutputSize(renderer_, &width, &height);
    const window::Rect box = fit_ ? window::fit(width, height) : window::letterbox(width, height);
    copy_to_window(SDL_Rect{box.x, box.y, box.w, box.h});
    return;
  }
  shown_text_ = false;
  const Dac& palette = dac();
  if (options_.reduced_flashing) {
    gentle_.follow(palette.entries(), now());
    argb_ = gentle_.argb();
    argb_dac_generation_ = palette.generation();
    argb_valid_ = true;
  } else if (!argb_valid_ || argb_dac_generation_ != palette.generation()) {
    for (std::size_t i = 0; i < argb_.size(); ++i) argb_[i] = to_argb(palette.entries()[i]);
    argb_dac_generation_ = palette.generation();
    argb_valid_ = true;
  }
  const VideoMemory& memory = video();
  const auto& page = memory.pages[static_cast<std::size_t>(memory.visual_page & 1)];

  void* locked = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(texture_, nullptr, &locked, &pitch) == 0) {
    auto* rows = static_cast<std::uint8_t*>(locked);
    for (int y = 0; y < kScreenHeight; ++y) {
      auto* row = reinterpret_cast<std::uint32_t*>(rows + static_cast<std::ptrdiff_t>(y) * pitch);
      const std::uint8_t* source = page.data() + static_cast<std::ptrdiff_t>(y) * kScreenWidth;
      for (int x = 0; x < kScreenWidth; ++x) row[x] = argb_[source[x]];
    }
    SDL_UnlockTexture(texture_);
  }
  shown_video_generation_ = memory.generation;
  shown_dac_generation_ = palette.generation();

  int width = 0, height = 0;
  SDL_GetRendererOutputSize(renderer_, &width, &height);
  const window::Rect box = fit_ ? window::fit(width, height) : window::letterbox(width, height);
  copy_to_window(SDL_Rect{box.x, box.y, box.w, box.h});
}

void WindowBackend::copy_to_window(const SDL_Rect& target) {
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  const bool whole = target.w % kScreenWidth == 0 && target.h % kScreenHeight == 0;
  if (fit_ && !whole) {
    // Sharp at any size: a whole zoom with square pixels, then one linear step.
    const int k = window::fit_prescale({target.x, target.y, target.w, target.h});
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
    if (showing_text() && texture_ != nullptr) {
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
      redraw_ = true;  // exposed, resized, shown: draw again at the next present
      if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED && window_ != nullptr &&
          (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) == 0) {
        windowed_.width = event.window.data1;
        windowed_.height = event.window.data2;
      }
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
