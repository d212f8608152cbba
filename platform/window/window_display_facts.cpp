#include "platform/window/window_display_facts.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <string_view>

namespace pc::window {
namespace {

// A DRM render node that this process may use: a GPU, or a driver that stands for one.
bool have_gpu_device() {
  for (int minor = 128; minor < 192; ++minor) {
    const std::string node = "/dev/dri/renderD" + std::to_string(minor);
    if (access(node.c_str(), R_OK | W_OK) == 0) return true;
  }
  return false;
}

// Whether the X server can hand GL to a GPU (DRI2 or DRI3); without either,
// GL on it is a software rasteriser. Asked through the libX11 that SDL loaded,
// so that nothing else is linked or loaded.
bool x_server_has_direct_gl(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
    return true;
  }
  void* x11 = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
  if (x11 == nullptr) return true;
  using Query = int (*)(Display*, const char*, int*, int*, int*);
  const auto query = reinterpret_cast<Query>(dlsym(x11, "XQueryExtension"));
  bool direct = true;
  if (query != nullptr) {
    int opcode = 0, event = 0, error = 0;
    direct = query(info.info.x11.display, "DRI3", &opcode, &event, &error) != 0 ||
             query(info.info.x11.display, "DRI2", &opcode, &event, &error) != 0;
  }
  dlclose(x11);
  return direct;
}

}  // namespace

DisplayFacts display_facts(SDL_Window* window) {
  DisplayFacts facts;
  const char* video_driver = SDL_GetCurrentVideoDriver();
  facts.video_driver = video_driver != nullptr ? video_driver : "";
  const char* render_driver = std::getenv("SDL_RENDER_DRIVER");
  facts.render_driver = render_driver != nullptr ? render_driver : "";
  facts.gpu_device = have_gpu_device();
  facts.server_direct_gl = facts.video_driver != "x11" || x_server_has_direct_gl(window);
  return facts;
}

std::string gl_renderer_name(SDL_Renderer* renderer) {
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(renderer, &info) != 0 || info.name == nullptr) return {};
  const std::string_view name = info.name;
  if (name == "software") return "software";
  if (name.substr(0, 6) != "opengl") return {};
  using GetString = const unsigned char* (*)(unsigned);
  constexpr unsigned kGlRenderer = 0x1F01;
  const auto get = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  const unsigned char* text = get != nullptr ? get(kGlRenderer) : nullptr;
  return text != nullptr ? reinterpret_cast<const char*>(text) : "";
}

}  // namespace pc::window
