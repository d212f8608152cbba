// What an X window shows, read back from its server (kept apart from the
// tests: Xlib's macros clash with gtest's names).
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace support {

struct WindowPicture {
  std::set<unsigned long> colours;  // 0xRRGGBB
  long grey = 0;                    // pixels of the text screen's light grey
  long white = 0;                   // pixels of full white
  long pixels = 0;                  // pixels looked at
  int leftmost_grey = -1;           // the first column with grey, -1 for none
  int width = 0, height = 0;
};

// False when the window cannot be read.
bool grab_window(const std::string& display, unsigned long window, WindowPicture& out);

// Every pixel of the window as 0xRRGGBB, rows top down; empty when it cannot be read.
std::vector<std::uint32_t> grab_pixels(const std::string& display, unsigned long window, int& width,
                                       int& height);

// A top-level window whose title is `title`, its UTF-8 name included (which
// xdotool does not read); 0 when there is none.
unsigned long window_titled(const std::string& display, const std::string& title);

}  // namespace support
