/*
 * Reads windows back through Xlib for tests that know only a display name and a window id. Each
 * call opens a connection of its own and closes it before returning, so no state is kept between
 * calls. A title search yields the id, which the two grabs then take: one sums up colours, the
 * other copies the pixels out.
 */
#include "tests/platform/window/window_grab.h"

#include <X11/Xatom.h>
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
  // Xlib keeps one error handler for the whole process, so the previous one is put back before
  // returning.
  const auto previous = XSetErrorHandler(ignore_error);
  // The server refuses the image of a window that is not viewable, so an unmapped one is left
  // unread.
  if (XGetWindowAttributes(d, window, &a) != 0 && a.map_state == IsViewable) {
    image = XGetImage(d, window, 0, 0, static_cast<unsigned>(a.width),
                      static_cast<unsigned>(a.height), AllPlanes, ZPixmap);
  }
  if (image != nullptr) {
    out.width = a.width;
    out.height = a.height;
    // Every other row is enough for a summary, so the counts cover about half the window: 240 rows
    // of 480.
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
  // Waits for the server to answer everything sent, so that a late error still meets the ignoring
  // handler.
  XSync(d, False);
  XSetErrorHandler(previous);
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
    // Row by row, so the pixel at x, y lands at index y * width + x.
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        pixels.push_back(static_cast<std::uint32_t>(XGetPixel(image, x, y) & 0xFFFFFF));
    XDestroyImage(image);
  }
  XCloseDisplay(d);
  return pixels;
}

namespace {

// An absent property, or one not made of bytes, gives an empty string. The length of 1024 counts
// 32-bit units, so up to 4096 bytes are read.
std::string text_property(Display* d, Window w, Atom name, Atom type) {
  Atom actual = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::string out;
  if (XGetWindowProperty(d, w, name, 0, 1024, False, type, &actual, &format, &count, &after,
                         &data) == Success &&
      data != nullptr) {
    if (format == 8) out.assign(reinterpret_cast<const char*>(data), count);
    XFree(data);
  }
  return out;
}

}  // namespace

// Looks only at the root's direct children and stops at the first match.
unsigned long window_titled(const std::string& display, const std::string& title) {
  Display* d = XOpenDisplay(display.c_str());
  if (d == nullptr) return 0;
  const Atom net_name = XInternAtom(d, "_NET_WM_NAME", False);
  Window root = 0, parent = 0, *children = nullptr;
  unsigned int count = 0;
  unsigned long found = 0;
  if (XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count) != 0) {
    for (unsigned int i = 0; i < count && found == 0; ++i) {
      // Any type is accepted, as the two names may be stored with different text types.
      if (text_property(d, children[i], net_name, AnyPropertyType) == title ||
          text_property(d, children[i], XA_WM_NAME, AnyPropertyType) == title) {
        found = children[i];
      }
    }
    if (children != nullptr) XFree(children);
  }
  XCloseDisplay(d);
  return found;
}

}  // namespace support
