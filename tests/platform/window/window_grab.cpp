#include "tests/platform/window/window_grab.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace support {

namespace {

// A window that is resized or mapped between the two requests makes the image
// an X error, whose default handler would end the test: it is a grab missed.
int ignore_error(Display*, XErrorEvent*) {
  return 0;
}

}  // namespace

bool grab_window(const std::string& display, unsigned long window, WindowPicture& out) {
  out = {};
  Display* d = XOpenDisplay(display.c_str());
  if (d == nullptr) return false;
  XWindowAttributes a{};
  XImage* image = nullptr;
  const auto previous = XSetErrorHandler(ignore_error);
  if (XGetWindowAttributes(d, window, &a) != 0 && a.map_state == IsViewable) {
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
  XSync(d, False);
  XSetErrorHandler(previous);
  XCloseDisplay(d);
  return image != nullptr;
}

}  // namespace support
