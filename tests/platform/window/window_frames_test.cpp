// The window's presented frames reach an output that observes them, as shown
// and when, on either presenting path. Opens real windows in a virtual X
// server of the test's own.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <vector>

#include "platform/backend.h"
#include "platform/dac.h"
#include "platform/machine.h"
#include "platform/power.h"
#include "platform/window/window_backend.h"
#include "platform/window/window_picture.h"
#include "tests/support/x_server.h"

namespace pc::window {
void PrintTo(PresentPath path, std::ostream* os) {
  *os << (path == PresentPath::surface ? "surface" : "renderer");
}
}  // namespace pc::window

namespace {

struct Frame {
  std::vector<std::uint32_t> argb;
  std::uint64_t when = 0;
};

// The visual page through the DAC, as the window shows it.
std::vector<std::uint32_t> expected_picture() {
  std::vector<std::uint32_t> argb(static_cast<std::size_t>(pc::kPageBytes));
  const auto& page = pc::video().pages[static_cast<std::size_t>(pc::video().visual_page & 1)];
  for (std::size_t i = 0; i < argb.size(); ++i) {
    const pc::Rgb6& c = pc::dac().entry(page[i]);
    argb[i] = 0xFF000000u | std::uint32_t{pc::to_8_bits(c.r)} << 16 |
              std::uint32_t{pc::to_8_bits(c.g)} << 8 | pc::to_8_bits(c.b);
  }
  return argb;
}

class WindowFrames : public testing::TestWithParam<pc::window::PresentPath> {};

TEST_P(WindowFrames, EachPresentedFrameReachesTheObserverAsShown) {
  const support::XServer x;
  ASSERT_TRUE(x.running()) << x.error();
  setenv("DISPLAY", x.display().c_str(), 1);
  // The renderer path on SDL's own software renderer, its window surface not
  // on a hidden GL one: the same code without a GL driver, which differs from
  // machine to machine and leaves allocations the sanitized build cannot tell
  // from ours.
  setenv("SDL_RENDER_DRIVER", "software", 1);
  setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 1);
  pc::WindowOptions options;
  options.scale = 1;
  options.path = GetParam();
  const std::unique_ptr<pc::Backend> backend = pc::make_window_backend(options);
  pc::set_backend(backend.get());
  pc::power_on();
  std::vector<Frame> frames;
  pc::observe_window_frames(*backend, [&](const pc::window::Picture& picture, std::uint64_t when) {
    Frame f{std::vector<std::uint32_t>(static_cast<std::size_t>(pc::kPageBytes)), when};
    pc::window::fill_argb(picture, f.argb.data(), pc::kScreenWidth);
    frames.push_back(std::move(f));
  });
  ASSERT_TRUE(pc::window_display_available(*backend));
  ASSERT_TRUE(backend->open_display(pc::DisplayMode::vga256));
  ASSERT_EQ(frames.size(), 1u);  // the window's first picture

  auto& page = pc::video().pages[0];
  for (std::size_t i = 0; i < page.size(); ++i) page[i] = static_cast<std::uint8_t>(i % 251);
  for (int entry = 0; entry < 256; ++entry)
    pc::dac().set(entry, entry & 0x3F, 63 - (entry & 0x3F), entry >> 2);
  pc::video().touch();
  const std::uint64_t before = backend->now();
  backend->present(true);
  const std::uint64_t after = backend->now();
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_TRUE(frames[1].argb == expected_picture());
  EXPECT_GE(frames[1].when, before);
  EXPECT_LE(frames[1].when, after);

  backend->present(true);  // nothing changed: nothing presented, nothing told
  EXPECT_EQ(frames.size(), 2u);

  backend->close_display();
  pc::set_backend(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Paths, WindowFrames,
                         testing::Values(pc::window::PresentPath::surface,
                                         pc::window::PresentPath::renderer),
                         [](const auto& param_info) {
                           return param_info.param == pc::window::PresentPath::surface ? "Surface"
                                                                                       : "Renderer";
                         });

}  // namespace
