// The machine under the graphics library and the backends: video memory, the
// DAC and the display. The system itself never includes this header.
#pragma once

#include <array>
#include <cstdint>

namespace pc {

constexpr int kScreenWidth = 640;
constexpr int kScreenHeight = 480;
constexpr int kPageBytes = kScreenWidth * kScreenHeight;

// Two pages of 640 x 480 bytes; drawing goes to page 0, the visual page is shown.
struct VideoMemory {
  std::array<std::array<std::uint8_t, kPageBytes>, 2> pages{};
  int visual_page = 0;
  std::uint64_t generation = 0;  // bumped whenever something that may show changed

  std::uint8_t* draw_page() { return pages[0].data(); }
  void touch() { ++generation; }
};
VideoMemory& video();
// Both pages cleared, page 0 shown.
void reset_video();

enum class DisplayMode { text, vga256, vga16 };

// Opens the graphics display in a mode: false when none can be had (no
// display, or --fail-graphics says so). Reopening in another mode switches.
bool open_display(DisplayMode mode);
void close_display();
// The same without an interrupt point: on the way out, where no tick may run.
void return_to_text_mode();
DisplayMode display_mode();
// The text screen, without telling the backend: power-on, not a mode change.
// Puts the backend's last shut-down on the exit list.
void reset_display_mode();

// A point where a pending tick may be delivered (every platform call is one).
void interrupt_point();

}  // namespace pc
