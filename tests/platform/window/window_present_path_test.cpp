// Which way frames reach the screen, by what the machine has.
#include "platform/window/window_present_path.h"

#include <gtest/gtest.h>

namespace {

using pc::window::DisplayFacts;
using pc::window::PresentPath;

TEST(PresentPath, TheRendererOnlyWhereAGpuWouldDraw) {
  struct Case {
    const char* what;
    DisplayFacts facts;
    PresentPath path;
  };
  // Facts are the video driver, the renderer the user names, then whether there is a GPU and DRI3.
  // The last flag decides only on x11: Wayland with a GPU gets the renderer without it. A named
  // renderer wins even with both flags false.
  const Case cases[] = {
      {"X11 with a GPU and DRI3", {"x11", "", true, true}, PresentPath::renderer},
      {"Xvfb on a machine with a GPU", {"x11", "", true, false}, PresentPath::surface},
      {"no GPU at all", {"x11", "", false, true}, PresentPath::surface},
      {"Wayland with a GPU", {"wayland", "", true, false}, PresentPath::renderer},
      {"Wayland without", {"wayland", "", false, true}, PresentPath::surface},
      {"the console's display", {"kmsdrm", "", true, true}, PresentPath::renderer},
      {"a renderer the user names", {"x11", "software", false, false}, PresentPath::renderer},
  };
  for (const Case& c : cases) EXPECT_EQ(pc::window::choose_present_path(c.facts), c.path) << c.what;
}

TEST(PresentPath, SoftwareRasterisersAreKnownByName) {
  // The name may stand inside a longer string and in either case, as in "Software Rasterizer" and
  // "software".
  for (const char* soft : {"llvmpipe (LLVM 15.0.6, 256 bits)", "softpipe", "Software Rasterizer",
                           "Mesa X11 swrast", "Google SwiftShader", "software"}) {
    EXPECT_TRUE(pc::window::is_software_gl(soft)) << soft;
  }
  // The Radeon's string mentions LLVM too, so that word alone must not mark a software rasteriser.
  // An empty name counts as not software.
  for (const char* gpu :
       {"AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49)",
        "Mesa Intel(R) UHD Graphics 620 (KBL GT2)", "NVIDIA GeForce GTX 1060/PCIe/SSE2", ""}) {
    EXPECT_FALSE(pc::window::is_software_gl(gpu)) << gpu;
  }
}

}  // namespace
