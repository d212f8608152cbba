// With no device a thread of ours pulls the mix at real time, so the music
// still keeps time.
#include "platform/audio/unheard.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <system_error>
#include <thread>

#include "i18n/translate.h"
#include "platform/audio/audio.h"
#include "platform/audio/mix_listener.h"
#include "platform/audio/mixer.h"
#include "platform/memory.h"

namespace audio {
namespace {

constexpr std::size_t kPullFrames = 1024;  // as much as the device pulls at a time
constexpr auto kUnheardPeriod = std::chrono::milliseconds(10);

std::thread unheard;
std::atomic<bool> unheard_running{false};

void run_unheard() {
  std::array<float, 2 * kPullFrames> sink;
  const auto begin = std::chrono::steady_clock::now();
  std::uint64_t done = 0;
  while (unheard_running.load()) {
    std::this_thread::sleep_for(kUnheardPeriod);
    const auto elapsed = std::chrono::steady_clock::now() - begin;
    const auto due = static_cast<std::uint64_t>(
                         std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count()) *
                     kSampleRate / 1000000;
    while (done < due && unheard_running.load()) {
      const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(due - done, kPullFrames));
      render(sink.data(), n);
      hear_mix(sink.data(), n);
      done += n;
    }
  }
}

}  // namespace

void start_unheard() {
  stop_unheard();
  unheard_running = true;
  try {
    unheard = std::thread(run_unheard);
  } catch (const std::system_error& e) {
    // A thread is memory for its stack: without it the music would never move.
    unheard_running = false;
    const std::string what = i18n::format(_("a thread for the sound (%s)"), e.what());
    pc::out_of_memory(pc::Ending::machine_memory, what);
  }
}

void stop_unheard() {
  unheard_running = false;
  if (unheard.joinable()) unheard.join();
}

}  // namespace audio
