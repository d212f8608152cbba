// Window mode without an audio device: the mix is still pulled at real time,
// so a sequence still reaches its end and the viewer's music loop goes on.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "platform/audio/audio.h"
#include "tests/support/xmi_fixture.h"

namespace {

TEST(WindowAudio, WithoutADeviceTheMusicStillEnds) {
  ::setenv("SDL_AUDIODRIVER", "quirvan-no-such-driver", 1);
  audio::start_device({"/nonexistent/quirvan-test.sf2", ""});
  const auto image = fixture::bare_form(fixture::ended({0x90, 60, 100, 5, 0x0C}));  // 0.1 s
  audio::music_register(image.data(), static_cast<std::uint32_t>(image.size()));
  audio::music_start(0);
  // Not a speed check: a generous bound so that a stalled clock fails instead of hanging.
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (audio::music_status() == 1 && std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(audio::music_status(), 2);
  audio::shutdown();
  audio::shutdown();
}

}  // namespace
