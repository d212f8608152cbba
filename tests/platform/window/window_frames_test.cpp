// The window's presented frames reach an output that observes them, as shown
// and when, on either presenting path. Opens real windows in a virtual X
// server of the test's own.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <thread>
#include <vector>

#include "platform/backend.h"
#include "platform/dac.h"
#include "platform/machine.h"
#include "platform/power.h"
#include "platform/text_screen.h"
#include "platform/window/window_backend.h"
#include "platform/window/window_picture.h"
#include "tests/platform/window/window_grab.h"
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

// Windows open on `x`, and the renderer path on SDL's own software renderer,
// its window surface not on a hidden GL one: the same code without a GL
// driver, which differs from machine to machine and leaves allocations the
// sanitized build cannot tell from ours.
void show_on(const support::XServer& x) {
  setenv("DISPLAY", x.display().c_str(), 1);
  setenv("SDL_RENDER_DRIVER", "software", 1);
  setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 1);
}

class WindowFrames : public testing::TestWithParam<pc::window::PresentPath> {};

TEST_P(WindowFrames, EachPresentedFrameReachesTheObserverAsShown) {
  const support::XServer x;
  ASSERT_TRUE(x.running()) << x.error();
  show_on(x);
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

// The text screen waiting for a key: after each blink of the cursor, drawn
// alone, the window shows the whole screen as the frame's picture holds it.
TEST_P(WindowFrames, AfterEachBlinkTheWindowShowsTheWholeTextScreen) {
  const support::XServer x("1920x1080x24");  // room for scale 2
  ASSERT_TRUE(x.running()) << x.error();
  show_on(x);
  pc::WindowOptions options;
  options.scale = 2;
  options.path = GetParam();
  const std::unique_ptr<pc::Backend> backend = pc::make_window_backend(options);
  pc::set_backend(backend.get());
  pc::power_on();
  std::vector<std::uint32_t> last(static_cast<std::size_t>(pc::kPageBytes));
  int frames = 0;
  pc::observe_window_frames(*backend, [&](const pc::window::Picture& picture, std::uint64_t) {
    pc::window::fill_argb(picture, last.data(), pc::kScreenWidth);
    for (std::uint32_t& p : last) p &= 0xFFFFFF;
    ++frames;
  });
  pc::TextScreen screen;
  pc::write_console_output(screen, "DISCLAIMER\n\nAcepta esto?[Si/No]");
  ASSERT_TRUE(pc::window_display_available(*backend));
  ASSERT_TRUE(backend->show_text_screen(screen));
  const unsigned long window = support::window_titled(x.display(), "QUIRVAN");
  ASSERT_NE(window, 0u);

  int blinks = 0;
  for (int turn = 0; turn < 200 && blinks < 4; ++turn) {
    const int before = frames;
    backend->wait(pc::WaitReason::key, backend->now() + pc::kPitHz / 50);
    if (frames == before || frames < 3) continue;
    ++blinks;
    // The frame's picture, each pixel as a square of four.
    std::vector<std::uint32_t> expected(last.size() * 4);
    for (std::size_t i = 0; i < expected.size(); ++i)
      expected[i] =
          last[i / (4 * pc::kScreenWidth) * pc::kScreenWidth + i % (2 * pc::kScreenWidth) / 2];
    int w = 0, h = 0;
    std::vector<std::uint32_t> shown;
    for (int tries = 0; tries < 50 && shown != expected; ++tries) {
      shown = support::grab_pixels(x.display(), window, w, h);
      if (shown != expected) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_EQ(w, 2 * pc::kScreenWidth);
    EXPECT_TRUE(shown == expected) << "frame " << frames << " shows other pixels";
  }
  EXPECT_EQ(blinks, 4);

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
