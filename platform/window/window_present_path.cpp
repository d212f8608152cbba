/*
 * Chooses between the window surface and the renderer from a few facts about the display, and
 * tells software GL by the name its driver reports.
 */
#include "platform/window/window_present_path.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace pc::window {

PresentPath choose_present_path(const DisplayFacts& facts) {
  // Tested first, so a driver the user named wins even without a GPU device.
  if (!facts.render_driver.empty()) return PresentPath::renderer;
  if (!facts.gpu_device) return PresentPath::surface;
  if (facts.video_driver == "x11" && !facts.server_direct_gl) return PresentPath::surface;
  return PresentPath::renderer;
}

bool is_software_gl(std::string_view gl_renderer) {
  // The list is in lower case, so "SwiftShader" matches only once lowered.
  std::string name(gl_renderer);
  std::transform(name.begin(), name.end(), name.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (name == "software") return true;  // SDL's own renderer
  for (const char* soft : {"llvmpipe", "softpipe", "swrast", "software rasterizer", "swiftshader",
                           "lavapipe", "microsoft basic render", "gdi generic"}) {
    if (name.find(soft) != std::string::npos) return true;
  }
  return false;
}

}  // namespace pc::window
