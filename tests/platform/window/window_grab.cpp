#include "tests/platform/window/window_grab.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace support {

bool grab_window(const std::string& display, unsigned long window, WindowPicture& out) {
  out = {};
  Display* d = XOpenDisplay(display.c_str());
  if (d == nullptr) return false;
  XWindowAttributes a{};
  XImage* image = nullptr;
  if (XGetWindowAttributes(d, window, &a) != 0) {
    image = XGetImage(d, window, 0, 0, static_cast<unsigned>(a.width),
                      static_cast<unsigned>(a.height), AllPlanes, ZPixmap);
  }
  if (image != nullptr) {
    out.width = a.width;
    out.height = a.height;
    for (int y = 0; y < a.height; y += 2) {
      for (int x = 0; x < a.width; ++x) {
        const unsigned long p = XGetPixel(image, x, y) & 0xFFFFFF;
        out.colours.insert(p);
        out.grey += p == 0xAAAAAA;
        if (p == 0xAAAAAA && (out.leftmost_grey < 0 || x < out.leftmost_grey))
          out.leftmost_grey = x;
        out.white += p == 0xFFFFFF;
        ++out.pixels;
      }
    }
    XDestroyImage(image);
  }
  XCloseDisplay(d);
  return image != nullptr;
}

std::vector<std::uint32_t> grab_pixels(const std::string& display, unsigned long window, int& width,
                                       int& height) {
  std::vector<std::uint32_t> pixels;
  width = height = 0;
  Display* d = XOpenDisplay(display.c_str());
  if (d == nullptr) return pixels;
  XWindowAttributes a{};
  XImage* image = nullptr;
  if (XGetWindowAttributes(d, window, &a) != 0) {
    image = XGetImage(d, window, 0, 0, static_cast<unsigned>(a.width),
                      static_cast<unsigned>(a.height), AllPlanes, ZPixmap);
  }
  if (image != nullptr) {
    width = a.width;
    height = a.height;
    pixels.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        pixels.push_back(static_cast<std::uint32_t>(XGetPixel(image, x, y) & 0xFFFFFF));
    XDestroyImage(image);
  }
  XCloseDisplay(d);
  return pixels;
}

unsigned long find_window(const std::string& display, const std::string& name) {
  Display* d = XOpenDisplay(display.c_str());
  if (d == nullptr) return 0;
  Window root = 0, parent = 0, found = 0;
  Window* children = nullptr;
  unsigned count = 0;
  if (XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count) != 0) {
    for (unsigned i = 0; i < count && found == 0; ++i) {
      char* title = nullptr;
      if (XFetchName(d, children[i], &title) != 0 && title != nullptr) {
        if (name == title) found = children[i];
        XFree(title);
      }
    }
    if (children != nullptr) XFree(children);
  }
  XCloseDisplay(d);
  return found;
}

}  // namespace support
