// Which way the window's frames reach the screen: the plain window surface
// (the picture converted and scaled by us, copied by the display server) or
// the accelerated renderer (a texture drawn by the GPU).
#pragma once

#include <string_view>

namespace pc::window {

enum class PresentPath { surface, renderer };

// What is known before any GL is loaded.
struct DisplayFacts {
  std::string_view video_driver;   // SDL's: "x11", "wayland", "kmsdrm"
  std::string_view render_driver;  // SDL_RENDER_DRIVER as the user set it; empty: not set
  bool gpu_device = false;         // a DRM render node the process can open
  bool server_direct_gl = true;    // X11: the server offers DRI2 or DRI3
};

// The renderer only where a GPU would draw; a software GL rasteriser costs
// several times the surface's CPU and a thread per core. A renderer the user
// names is used as named.
PresentPath choose_present_path(const DisplayFacts& facts);

// True for the GL_RENDERER strings of Mesa's software rasterisers and other CPU ones.
bool is_software_gl(std::string_view gl_renderer);

// A renderer whose frames cost this much of the CPU is a software one in disguise.
constexpr double kSoftwareFrameMicroseconds = 2500.0;

}  // namespace pc::window
