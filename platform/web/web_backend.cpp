#include "platform/web/web_backend.h"

#include <emscripten.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/dac.h"
#include "platform/dos.h"
#include "platform/gentle_palette.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/pic.h"
#include "platform/state.h"
#include "platform/text_screen.h"
#include "platform/web/page.h"
#include "platform/web/web_keys.h"

namespace pc::web {
namespace {

constexpr double kRefreshMs = 1000.0 / 60.0;
constexpr std::uint64_t kRefreshCycles = kPitHz / 60;
// How stale the clock may be between reads, and how many calls it may skip.
constexpr double kClockStepMs = 0.1;
constexpr unsigned kMostCallsPerRead = 64;
constexpr double kPitRate = static_cast<double>(kPitHz);  // timer cycles a second
// The longest the viewer may run without giving the page the thread: beyond
// it the page stops drawing and taking keys.
constexpr double kLongestRunMs = 50.0;
constexpr std::size_t kKeyTextBytes = 64;
constexpr int kTextTop = (kScreenHeight - kTextPictureHeight) / 2;
constexpr std::uint32_t kOpaqueBlack = 0xFF000000u;

std::uint32_t to_rgba(const Rgb6& c) {
  // Little-endian memory order R, G, B, A, as ImageData wants it.
  return 0xFF000000u | std::uint32_t{to_8_bits(c.b)} << 16 | std::uint32_t{to_8_bits(c.g)} << 8 |
         to_8_bits(c.r);
}

// 0xAARRGGBB in the byte order of ImageData.
std::uint32_t argb_to_rgba(std::uint32_t argb) {
  return (argb & 0xFF00FF00u) | (argb >> 16 & 0xFFu) | (argb & 0xFFu) << 16;
}

class WebBackend;
WebBackend* instance = nullptr;

class WebBackend final : public Backend {
 public:
  WebBackend() : start_ms_(page::now_ms()), last_yield_ms_(start_ms_) { instance = this; }
  ~WebBackend() override { instance = nullptr; }
  WebBackend(const WebBackend&) = delete;
  WebBackend& operator=(const WebBackend&) = delete;

  bool open_display(DisplayMode mode) override {
    if (mode == DisplayMode::text) {
      close_display();
      return true;
    }
    graphics_ = true;
    shown_once_ = false;
    page::set_screen(true);
    return true;
  }

  void close_display() override {
    graphics_ = false;
    shown_once_ = false;
    page::set_screen(false);
  }

  void set_reduced_flashing(bool on) { reduced_flashing_ = on; }
  bool reduced_flashing() const { return reduced_flashing_; }

  void present(bool force) override {
    if (!changed() || dac().mid_entry()) return;
    const double t = read_clock();
    if (!force && shown_once_ && t - last_present_ms_ < kRefreshMs) {
      schedule_refresh();
      return;
    }
    draw_frame();
    last_present_ms_ = t;
    refresh_dac_generation_ = dac().generation();
    schedule_refresh();
  }

  // What is drawn between waits, the wait caption while the issue loads,
  // reaches the screen once a refresh is due; the browser shows the canvas
  // only when it has the thread, so it gets it until it has drawn the frame.
  void refresh(std::uint64_t t) override {
    // A palette being loaded changes the DAC between interrupt points: the
    // frame waits until a point finds it as the last one left it.
    const std::uint64_t generation = dac().generation();
    const bool settled = generation == refresh_dac_generation_;
    refresh_dac_generation_ = generation;
    if (!settled || dac().mid_entry()) return;
    if (!changed()) {
      set_next_refresh(t + kRefreshCycles);
      return;
    }
    present(false);
    if (read_clock() - last_yield_ms_ >= kRefreshMs) {
      page::show_frame();
      after_yield();
    }
  }

  std::uint64_t now() override {
    // The browser's clock is a call out of the module, dear at every
    // interrupt point of a byte-by-byte load: it is read every few calls, so
    // many that about kClockStepMs pass between reads.
    if (++calls_since_read_ < calls_per_read_) return last_now_;
    const double before = last_read_ms_;
    const double step = read_clock() - before;
    if (step < kClockStepMs / 2 && calls_per_read_ < kMostCallsPerRead) calls_per_read_ *= 2;
    if (step > kClockStepMs && calls_per_read_ > 1) calls_per_read_ /= 2;
    return last_now_;
  }

  void wait(WaitReason /*reason*/, std::uint64_t deadline) override {
    const double deadline_ms = start_ms_ + static_cast<double>(deadline) * 1000.0 / kPitRate;
    for (;;) {
      present(false);
      const double t = read_clock();
      if (!keys_.empty() || t >= deadline_ms) {
        // Port: a wait with nothing to wait for still yields when the viewer
        // has held the thread long, or the page would stop drawing and taking keys.
        if (t - last_yield_ms_ > kLongestRunMs) yield(0);
        return;
      }
      // A frame the refresh held back is shown as soon as the refresh allows.
      double wake = deadline_ms;
      if (present_due_later()) wake = std::min(wake, last_present_ms_ + kRefreshMs);
      yield(wake - t);
    }
  }

  void poll_input() override {
    for (const std::uint8_t byte : keys_) push_key(byte);
    keys_.clear();
  }

  void delay_ms(unsigned milliseconds) override {
    const double until = page::now_ms() + milliseconds;
    for (;;) {
      present(false);
      const double t = read_clock();
      if (t >= until) return;
      double wake = until;
      if (present_due_later()) wake = std::min(wake, last_present_ms_ + kRefreshMs);
      yield(wake - t);
    }
  }

  void take_key(const KeyAction& action) {
    for (int i = 0; i < action.count; ++i) keys_.push_back(action.bytes[i]);
  }

 private:
  bool changed() const {
    return !shown_once_ || video().generation != shown_video_generation_ ||
           dac().generation() != shown_dac_generation_ ||
           (!graphics_ && console_screen().generation() != shown_text_generation_) ||
           (graphics_ && reduced_flashing_ && gentle_.moving());
  }

  // Something new to show that the refresh limit held back.
  bool present_due_later() const { return changed() && !dac().mid_entry(); }

  // The browser's clock in milliseconds; what now() gives until its next read.
  double read_clock() {
    last_read_ms_ = page::now_ms();
    last_now_ = static_cast<std::uint64_t>((last_read_ms_ - start_ms_) * kPitRate / 1000.0);
    calls_since_read_ = 0;
    return last_read_ms_;
  }

  void yield(double ms) {
    page::sleep(ms);
    after_yield();
  }

  void after_yield() {
    last_yield_ms_ = read_clock();
    // Port: another issue was opened; this run ends as a closed window ends it.
    if (page::stop_requested()) dos_exit(0);
  }

  // The first interrupt point a refresh after the last frame calls refresh().
  void schedule_refresh() {
    const double due_ms = last_present_ms_ - start_ms_ + kRefreshMs;
    set_next_refresh(static_cast<std::uint64_t>(std::max(due_ms, 0.0) * kPitRate / 1000.0));
  }

  void draw_frame() {
    if (graphics_) {
      draw_page();
    } else {
      draw_text();
    }
    page::draw(reinterpret_cast<const std::uint8_t*>(frame_.data()));
    shown_once_ = true;
    shown_video_generation_ = video().generation;
    shown_dac_generation_ = dac().generation();
    shown_text_generation_ = console_screen().generation();
  }

  void draw_page() {
    const Dac& palette = dac();
    std::array<std::uint32_t, 256> rgba;
    if (reduced_flashing_) {
      // Port: with reduced flashing the colours shown follow the DAC gently.
      gentle_.follow(palette.entries(), now());
      for (std::size_t i = 0; i < rgba.size(); ++i) rgba[i] = argb_to_rgba(gentle_.argb()[i]);
    } else {
      for (std::size_t i = 0; i < rgba.size(); ++i) rgba[i] = to_rgba(palette.entries()[i]);
    }
    const VideoMemory& memory = video();
    const auto& page_bytes = memory.pages[static_cast<std::size_t>(memory.visual_page & 1)];
    const std::uint8_t* in = page_bytes.data();
    std::uint32_t* out = frame_.data();
    for (std::size_t n = page_bytes.size(); n > 0; --n) *out++ = rgba.data()[*in++];
  }

  void draw_text() {
    // The 400 lines of the text mode, centred in the 480 of the canvas.
    std::fill(frame_.begin(), frame_.end(), kOpaqueBlack);
    console_screen().render(text_picture_, false);
    std::array<std::uint32_t, 16> rgba;
    for (std::size_t i = 0; i < rgba.size(); ++i) {
      const TextColour& c = text_palette()[i];
      rgba[i] = 0xFF000000u | std::uint32_t{c.b} << 16 | std::uint32_t{c.g} << 8 | c.r;
    }
    std::uint32_t* out = frame_.data() + static_cast<std::size_t>(kTextTop) * kScreenWidth;
    for (const std::uint8_t index : text_picture_) *out++ = rgba[index & 0x0F];
  }

  double start_ms_;
  double last_yield_ms_;
  double last_read_ms_ = 0;
  unsigned calls_per_read_ = 1;
  unsigned calls_since_read_ = 0;
  std::uint64_t last_now_ = 0;
  double last_present_ms_ = 0;
  std::uint64_t refresh_dac_generation_ = 0;
  bool graphics_ = false;
  bool shown_once_ = false;
  bool reduced_flashing_ = false;
  GentlePalette gentle_;
  std::uint64_t shown_video_generation_ = 0;
  std::uint64_t shown_dac_generation_ = 0;
  std::uint64_t shown_text_generation_ = 0;
  std::deque<std::uint8_t> keys_;
  std::vector<std::uint32_t> frame_ = std::vector<std::uint32_t>(kPageBytes);  // RGBA
  std::vector<std::uint8_t> text_picture_ =
      std::vector<std::uint8_t>(static_cast<std::size_t>(kTextPictureWidth) * kTextPictureHeight);
};

char key_text[kKeyTextBytes];

// What was last written stays on the screen after the program ends, as the
// PC's screen kept it: the farewell after the text mode comes back.
void show_last_frame() {
  if (instance != nullptr) instance->present(true);
}

}  // namespace

std::unique_ptr<Backend> make_web_backend(bool reduced_flashing) {
  static const bool registered = std::atexit(show_last_frame) == 0;
  (void)registered;
  auto backend = std::make_unique<WebBackend>();
  backend->set_reduced_flashing(reduced_flashing);
  return backend;
}

}  // namespace pc::web

extern "C" {

// Where the page writes a KeyboardEvent's key (UTF-8, NUL-terminated).
EMSCRIPTEN_KEEPALIVE char* quirvan_web_key_text() {
  return pc::web::key_text;
}

// A key pressed in the page: 0 leaves it to the browser, 1 took it, 2 asks
// the page to toggle full screen, 3 to show or hide its list of keys.
EMSCRIPTEN_KEEPALIVE int quirvan_web_key(unsigned modifiers) {
  pc::web::key_text[pc::web::kKeyTextBytes - 1] = '\0';
  const pc::web::KeyAction action = pc::web::translate_key(pc::web::key_text, modifiers);
  switch (action.kind) {
    case pc::web::KeyAction::Kind::bytes:
      if (pc::web::instance != nullptr) pc::web::instance->take_key(action);
      return 1;
    case pc::web::KeyAction::Kind::toggle_fullscreen:
      return 2;
    case pc::web::KeyAction::Kind::show_keys:
      return 3;
    case pc::web::KeyAction::Kind::none:
      return 0;
  }
  return 0;
}

// The page's reduced-flashing switch, changed while the viewer runs.
EMSCRIPTEN_KEEPALIVE void quirvan_web_set_reduced_flashing(int on) {
  if (pc::web::instance != nullptr) pc::web::instance->set_reduced_flashing(on != 0);
}

// For the page's tools and tests: the visible page's 640 x 480 palette
// indices, and the machine's state as the headless runner's "state" writes it,
// with the text screen's rows (UTF-8, trailing blanks cut).
EMSCRIPTEN_KEEPALIVE const std::uint8_t* quirvan_web_visible_page() {
  const pc::VideoMemory& memory = pc::video();
  return memory.pages[static_cast<std::size_t>(memory.visual_page & 1)].data();
}

// Ticks delivered since the start: with the starting BIOS count, the count
// that seeded the random order.
EMSCRIPTEN_KEEPALIVE double quirvan_web_ticks_delivered() {
  return static_cast<double>(pc::ticks_delivered());
}

EMSCRIPTEN_KEEPALIVE const char* quirvan_web_state() {
  static std::string text;
  nlohmann::json state = pc::machine_state();
  const pc::TextScreen& screen = pc::console_screen();
  nlohmann::json rows = nlohmann::json::array();
  for (int row = 0; row < pc::kTextRows; ++row) {
    std::string line;
    for (int column = 0; column < pc::kTextColumns; ++column) {
      pc::append_utf8(line, pc::cp437_to_unicode(screen.cell(column, row).character));
    }
    line.erase(line.find_last_not_of(' ') + 1);
    rows.push_back(std::move(line));
  }
  state["text_screen"] = std::move(rows);
  state["reduced_flashing"] = pc::web::instance != nullptr && pc::web::instance->reduced_flashing();
  text = state.dump();
  return text.c_str();
}

}  // extern "C"
