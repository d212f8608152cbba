/*
 * Records shown frames and the sound mix to a video file, with three threads sharing one session.
 * The presenting thread copies each picture into a free slot and queues its index, the audio
 * output's thread pushes samples into a ring, and the encoder's thread empties both into the file.
 * Stopping only sets a flag: the encoder writes what is left, closes the file, leaves its words
 * and marks itself done. The session may be destroyed only after the output has stopped hearing it
 * and the encoder has been joined.
 */
#include "platform/window/window_recording.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "i18n/translate.h"
#include "platform/audio/audio.h"
#include "platform/audio/mix_listener.h"
#include "platform/machine.h"
#include "platform/screen_picture.h"
#include "platform/video/video_file.h"
#include "platform/window/user_folders.h"
#include "platform/window/window_colours.h"

namespace pc::window {
namespace {

// Pictures waiting for the encoder, almost a second of the plasma turning:
// past these it has fallen behind.
constexpr std::size_t kQueuedFrames = 16;
// About three seconds of the mix.
constexpr std::size_t kSoundFrames = std::size_t{1} << 17;
// Sound arrives without a notification, so the encoder wakes at least this often to empty the ring
// even when no picture comes.
constexpr auto kEncoderNap = std::chrono::milliseconds(50);

// The mix, from the output's thread (the one producer) to the encoder's
// (the one consumer), without a lock either has to wait for.
class SoundRing {
 public:
  // False, and nothing taken, when there is no room for all of it.
  bool push(const float* interleaved, std::size_t frames) {
    const std::size_t count = frames * 2;
    const std::size_t written = written_.load(std::memory_order_relaxed);
    const std::size_t read = read_.load(std::memory_order_acquire);
    // Both counters only grow, so their difference is the number of floats waiting. The ring holds
    // 262144: with 262000 waiting, 100 more frames are 200 floats and are refused whole.
    if (written - read + count > samples_.size()) return false;
    for (std::size_t i = 0; i < count; ++i)
      samples_[(written + i) % samples_.size()] = interleaved[i];
    // Released after the samples are stored, so a consumer that sees the new count also sees the
    // samples it covers.
    written_.store(written + count, std::memory_order_release);
    return true;
  }
  // Everything there, onto the end of `out`.
  void pop(std::vector<float>& out) {
    const std::size_t read = read_.load(std::memory_order_relaxed);
    const std::size_t written = written_.load(std::memory_order_acquire);
    for (std::size_t i = read; i < written; ++i) out.push_back(samples_[i % samples_.size()]);
    // Published only after the copying, since the producer may overwrite these places as soon as
    // it sees the new count.
    read_.store(written, std::memory_order_release);
  }

 private:
  std::vector<float> samples_ = std::vector<float>(kSoundFrames * 2);
  std::atomic<std::size_t> written_{0}, read_{0};  // floats, ever on
};

}  // namespace

// A slot's index is in free_slots, in the queue, or held by the one thread filling or encoding it.
// That is why pictures can be copied and encoded without holding the lock.
struct Recording::Session {
  Session(std::filesystem::path file, const RecordingSettings& settings, std::uint64_t now)
      : path(std::move(file)), scale(settings.scale), start(now), wake(settings.wake) {
    slots.resize(kQueuedFrames);
    for (std::size_t i = 0; i < kQueuedFrames; ++i) free_slots.push_back(i);
  }

  void run();
  void take_sound(const float* interleaved, std::size_t frames) {
    if (!sound.push(interleaved, frames)) dropped_sound += frames;
  }
  // Words not yet collected are replaced by newer ones. The wake call comes after the lock is
  // released, so a callback that leads to news() does not find it held.
  void say(std::string words) {
    {
      const std::lock_guard<std::mutex> guard(lock);
      news = std::move(words);
    }
    if (wake) wake();
  }

  const std::filesystem::path path;
  const int scale;
  const std::uint64_t start;
  const std::function<void()> wake;
  std::thread thread;

  std::mutex lock;  // guards what follows, up to the sound
  std::condition_variable encoder_wakes;
  std::vector<ScreenPicture> slots;
  std::vector<std::size_t> free_slots;
  std::deque<std::pair<std::size_t, std::uint64_t>> queue;  // slot, when shown
  bool stopping = false;
  bool done = false;
  std::uint64_t end = 0;
  std::optional<std::string> news;

  std::uint64_t dropped_frames = 0;  // the main thread's
  std::atomic<std::uint64_t> dropped_sound{0};
  SoundRing sound;
};

namespace {

// The output's thread hands the mix to the session being recorded, if any; a
// session stops hearing before it goes, and waits for a hand-over under way.
std::atomic<Recording::Session*> listening{nullptr};
std::atomic<int> hearing_now{0};

void hear(const float* interleaved, std::size_t frames) {
  // Counted before the pointer is read: either this call finds null, or stop_hearing() sees the
  // count and waits. The other way round, the session could be destroyed between the read and the
  // hand-over.
  hearing_now.fetch_add(1);
  if (Recording::Session* session = listening.load()) session->take_sound(interleaved, frames);
  hearing_now.fetch_sub(1);
}

void stop_hearing() {
  listening.store(nullptr);
  while (hearing_now.load() != 0) std::this_thread::yield();
}

std::string written_words(const std::filesystem::path& path, std::uint64_t dropped_frames,
                          std::uint64_t dropped_sound) {
  std::string words = i18n::format(_("recording written to %s"), path.c_str());
  if (dropped_frames > 0) {
    words += "; " + i18n::format(P_("%llu frame dropped", "%llu frames dropped", dropped_frames),
                                 static_cast<unsigned long long>(dropped_frames));
  }
  if (dropped_sound > 0) {
    words += "; " + i18n::format(_("%.1f s of sound dropped"),
                                 static_cast<double>(dropped_sound) / audio::kSampleRate);
  }
  return words;
}

}  // namespace

// The encoder thread's whole life: open the file, write batches until told to stop, close it and
// report. A file that cannot be opened ends it at once, with the reason as news.
void Recording::Session::run() {
  VideoFile file;
  std::string error;
  if (!file.open(path.string(), scale, 1, start, error)) {
    say(i18n::format(_("no recording: %s"), error.c_str()));
    const std::lock_guard<std::mutex> guard(lock);
    done = true;
    return;
  }
  std::vector<float> mix;
  for (;;) {
    std::deque<std::pair<std::size_t, std::uint64_t>> batch;
    bool stop = false;
    {
      std::unique_lock<std::mutex> guard(lock);
      encoder_wakes.wait_for(guard, kEncoderNap, [&] { return !queue.empty() || stopping; });
      // Taking the whole queue at once lets frame() go on queueing while this batch is encoded
      // outside the lock.
      batch.swap(queue);
      // Read under the same lock as the swap. A stop still goes through the rest of this pass, so
      // the batch just taken and the sound in the ring are written before the loop ends.
      stop = stopping;
    }
    for (const auto& [slot, when] : batch) {
      file.show(slots[slot], when);
      // The slot is given back only after show() has returned, because frame() may overwrite it as
      // soon as it is free.
      const std::lock_guard<std::mutex> guard(lock);
      free_slots.push_back(slot);
    }
    mix.clear();
    sound.pop(mix);
    file.play(mix.data(), mix.size() / 2);
    if (stop) break;
  }
  std::uint64_t dropped = 0;
  std::uint64_t until = 0;
  {
    const std::lock_guard<std::mutex> guard(lock);
    dropped = dropped_frames;
    until = end;
  }
  if (file.close(until, error)) {
    say(written_words(path, dropped, dropped_sound.load()));
  } else {
    say(i18n::format(_("the recording is incomplete: %s"), error.c_str()));
  }
  // Set after the last words are left, so when news() finds this flag and drops the session, the
  // words have already been there to collect.
  const std::lock_guard<std::mutex> guard(lock);
  done = true;
}

Recording::Recording(RecordingSettings settings) : settings_(std::move(settings)) {}

Recording::~Recording() {
  if (!session_) return;
  {
    const std::lock_guard<std::mutex> guard(session_->lock);
    session_->stopping = true;
  }
  session_->encoder_wakes.notify_one();
  let_go();
}

// Call this only when the session is stopping or done, or the join would wait without end. Hearing
// is stopped before the reset, because the output's thread uses the session through a plain
// pointer; the comparison skips that when toggle() has already cleared it.
void Recording::let_go() {
  if (listening.load() == session_.get()) stop_hearing();
  if (session_->thread.joinable()) session_->thread.join();
  session_.reset();
}

bool Recording::active() const {
  if (!session_) return false;
  const std::lock_guard<std::mutex> guard(session_->lock);
  return !session_->stopping && !session_->done;
}

std::filesystem::path Recording::videos_folder() {
  std::error_code error;
  // A videos folder that cannot be created counts as none, and the current folder is used instead.
  if (const auto videos = user_folder("XDG_VIDEOS_DIR")) {
    std::filesystem::create_directories(*videos, error);
    if (!error) return *videos;
  }
  return std::filesystem::current_path(error);
}

// An active session is told to stop without waiting for its file. One still being written blocks a
// new start, and one that is done is cleared away before the next begins.
std::string Recording::toggle(std::uint64_t now) {
  if (active()) {
    // The rest is the encoder's: it says where the video went when it is written.
    stop_hearing();
    {
      // Hearing has already stopped by now, so when the encoder sees the flag, its last pop finds
      // all the sound that was accepted.
      const std::lock_guard<std::mutex> guard(session_->lock);
      session_->stopping = true;
      session_->end = now;
    }
    session_->encoder_wakes.notify_one();
    return _("finishing the recording");
  }
  if (session_) {
    {
      const std::lock_guard<std::mutex> guard(session_->lock);
      if (!session_->done) return _("still finishing the last recording");
    }
    let_go();
  }
  const std::filesystem::path folder =
      settings_.folder.empty() ? videos_folder() : settings_.folder;
  session_ =
      std::make_unique<Session>(next_numbered_path(folder, settings_.extension), settings_, now);
  session_->thread = std::thread(&Session::run, session_.get());
  listening.store(session_.get());
  audio::set_mix_listener(hear);
  return _("recording");
}

void Recording::frame(const Picture& picture, std::uint64_t when) {
  if (!session_) return;
  Session& s = *session_;
  std::size_t slot = 0;
  {
    const std::lock_guard<std::mutex> guard(s.lock);
    if (s.stopping || s.done) return;
    if (s.free_slots.empty()) {
      // Every slot is queued or being encoded, so this picture is given up rather than making the
      // window wait.
      ++s.dropped_frames;
      return;
    }
    slot = s.free_slots.back();
    s.free_slots.pop_back();
  }
  // The slot is this thread's until it is queued.
  ScreenPicture& copy = s.slots[slot];
  if (picture.text != nullptr) {
    picture_of_text(copy, *picture.text, picture.cursor_on);
  } else {
    copy.width = kScreenWidth;
    copy.height = kScreenHeight;
    // The page is the machine's own and may change once presenting is over, while the encoder
    // reads its picture later on another thread.
    copy.pixels.assign(picture.page, picture.page + kPageBytes);
    const std::array<std::uint32_t, 256>& argb = picture.colours->argb();
    for (std::size_t i = 0; i < argb.size(); ++i) {
      // The shifts pick out red, green and blue and the casts drop the rest: 0xFFFF8040 becomes
      // 255, 128, 64.
      copy.colours[i] = {static_cast<std::uint8_t>(argb[i] >> 16),
                         static_cast<std::uint8_t>(argb[i] >> 8),
                         static_cast<std::uint8_t>(argb[i])};
    }
    copy.colour_count = static_cast<int>(argb.size());
  }
  {
    const std::lock_guard<std::mutex> guard(s.lock);
    s.queue.emplace_back(slot, when);
  }
  s.encoder_wakes.notify_one();
}

// Also the place where a finished session is cleared away. Words and flag are taken under one
// lock, and the words are moved out first, so they outlive the session.
std::optional<std::string> Recording::news() {
  if (!session_) return std::nullopt;
  std::optional<std::string> words;
  bool done = false;
  {
    const std::lock_guard<std::mutex> guard(session_->lock);
    words.swap(session_->news);
    done = session_->done;
  }
  if (done) let_go();
  if (words) std::fprintf(stderr, "quirvan: %s\n", words->c_str());
  return words;
}

void Recording::finish(std::uint64_t now) {
  if (active()) toggle(now);
  if (!session_) return;
  // Joined even when an earlier toggle() asked for the stop. After it the final words are in place
  // and the flag is set, so news() prints them and drops the session.
  if (session_->thread.joinable()) session_->thread.join();
  news();
}

}  // namespace pc::window
