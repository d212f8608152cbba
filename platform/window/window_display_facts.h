// What the machine under the window offers for drawing, asked of it without
// loading or linking anything more than SDL has already.
#pragma once

#include <string>

#include "platform/window/window_present_path.h"

struct SDL_Renderer;
struct SDL_Window;

namespace pc::window {

// For `window`, just made: the drivers, a GPU device, and on X11 whether the
// server hands GL to a GPU.
DisplayFacts display_facts(SDL_Window* window);

// The GL_RENDERER of the renderer's context when it is a GL one, "software"
// for SDL's own, else empty.
std::string gl_renderer_name(SDL_Renderer* renderer);

}  // namespace pc::window
