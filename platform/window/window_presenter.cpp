/*
 * Decides whether the picture differs from the one last drawn and whether a refresh has passed
 * since, then draws it through whichever path is open. The generations of the text screen, the
 * video memory and the DAC are compared with those stored at the last draw. A change that comes
 * too soon is put off to the next refresh point, which refresh_due() and next_wake() work out from
 * the same state. Nothing is drawn until a path has been opened.
 */
#include "platform/window/window_presenter.h"

#include <algorithm>
#include <cstddef>

#include "platform/backend.h"
#include "platform/dac.h"
#include "platform/machine.h"
#include "platform/pic.h"
#include "platform/text_screen.h"
#include "platform/window/window_text_frame.h"

namespace pc::window {
namespace {

// Until the display says its own.
constexpr int kFallbackRefreshHz = 60;

}  // namespace

Presenter::Presenter(bool reduced_flashing)
    : colours_(reduced_flashing), refresh_cycles_(kPitHz / kFallbackRefreshHz) {}

bool Presenter::open_renderer(SDL_Window* window) {
  // A newly opened path holds no picture yet: clearing this makes the first frame count as changed
  // and exempts it from the refresh limit.
  shown_once_ = false;
  redraw_ = true;
  return renderer_.open(window);
}

bool Presenter::open_surface(SDL_Window* window) {
  shown_once_ = false;
  redraw_ = true;
  return surface_.open(window);
}

void Presenter::close() {
  renderer_.close();
  surface_.close();
  colours_.forget();
}

void Presenter::set_refresh_rate(int hz) {
  // Zero or less keeps the period already set and never reaches the division.
  if (hz > 0) refresh_cycles_ = kPitHz / static_cast<std::uint64_t>(hz);
}

void Presenter::set_fit(bool fit) {
  fit_ = fit;
  redraw_ = true;
}

bool Presenter::showing_text() const {
  return text_ != nullptr && display_mode() == DisplayMode::text;
}

bool Presenter::changed(std::uint64_t now) const {
  if (!shown_once_ || redraw_) return true;
  if (showing_text()) {
    return !shown_text_ || text_->generation() != shown_text_generation_ ||
           cursor_on_at(now) != shown_cursor_;
  }
  return shown_text_ || video().generation != shown_video_generation_ ||
         dac().generation() != shown_dac_generation_ || colours_.moving();
}

bool Presenter::present(bool force, std::uint64_t now) {
  if (!is_open() || hidden_) return false;
  if (!changed(now)) return false;
  // Half an entry written is half a palette: wait for its third component.
  if (dac().mid_entry()) return false;
  if (!force && shown_once_ && now - last_present_ < refresh_cycles_) {
    schedule_refresh();
    return false;
  }
  draw_frame(now);
  shown_once_ = true;
  redraw_ = false;
  last_present_ = now;
  // refresh_due() compares against this, so only DAC writes made after this frame count as a
  // palette still loading.
  refresh_dac_generation_ = dac().generation();
  schedule_refresh();
  return true;
}

Picture Presenter::picture() {
  Picture picture;
  if (showing_text()) {
    picture.text = text_;
    picture.cursor_on = shown_cursor_;
  } else {
    const VideoMemory& memory = video();
    // The mask keeps the index at 0 or 1 whatever else visual_page holds.
    picture.page = memory.pages[static_cast<std::size_t>(memory.visual_page & 1)].data();
    picture.colours = &colours_;
  }
  return picture;
}

void Presenter::draw_frame(std::uint64_t now) {
  Rect area = kWholeFrame;
  if (showing_text()) {
    // The cursor's blink changes its cell and nothing else.
    if (shown_text_ && !redraw_ && text_->generation() == shown_text_generation_) {
      area = text_cell_area(text_->cursor_column(), text_->cursor_row());
    }
    shown_text_generation_ = text_->generation();
    // Must be set before picture() is called below, which takes the cursor's state from here.
    shown_cursor_ = cursor_on_at(now);
  } else {
    colours_.follow(now);
  }
  const Picture shown = picture();
  if (surface_.is_open()) {
    surface_.draw(shown, fit_, redraw_, area);
  } else {
    renderer_.draw(shown, fit_, area);
  }
  shown_video_generation_ = video().generation;
  shown_dac_generation_ = dac().generation();
  // Updated only after the draw, because the cursor-only test above needs to know what the
  // previous frame showed.
  shown_text_ = showing_text();
  if (observer_) observer_(shown, now);
}

void Presenter::schedule_refresh() {
  set_next_refresh(is_open() && !hidden_ ? last_present_ + refresh_cycles_ : kNoRefresh);
}

bool Presenter::refresh_due(std::uint64_t now) {
  // A palette being loaded changes the DAC between interrupt points: the frame
  // waits until a point finds it as the last one left it, so it is never half old.
  const std::uint64_t generation = dac().generation();
  // If a load moves the generation from 40 to 41 between two points, the first point stores 41 and
  // answers false; the next finds 41 again and may let the frame through.
  const bool settled = generation == refresh_dac_generation_;
  refresh_dac_generation_ = generation;
  if (!settled || dac().mid_entry()) return false;
  if (!changed(now)) {
    set_next_refresh(now + refresh_cycles_);
    return false;
  }
  return true;
}

std::uint64_t Presenter::next_wake(std::uint64_t now) const {
  std::uint64_t wake = kNoRefresh;
  // Something new to show that the refresh limit held back.
  if (is_open() && !hidden_ && changed(now) && !dac().mid_entry()) {
    wake = last_present_ + refresh_cycles_;
  }
  if (showing_text() && is_open()) {
    // The first multiple of the blink period after now: with a period of 100, 250 gives 300 and
    // 300 gives 400.
    wake = std::min(wake, (now / kCursorBlinkCycles + 1) * kCursorBlinkCycles);
  }
  return wake;
}

}  // namespace pc::window
