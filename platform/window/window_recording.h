// Shift+F12: what the window shows and plays, recorded to a numbered video in
// the videos folder. The frames come from the presenter as shown, the sound
// from the output as it pulls the mix; a thread of its own encodes them behind
// bounded queues, so the viewer never waits for it: when it falls behind,
// frames are dropped and counted.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/window/window_picture.h"

namespace pc::window {

struct RecordingSettings {
  std::string extension = ".mp4";  // the kind of video, as --video names it
  int scale = 1;
  // Where the videos go; empty: the videos folder, else the current folder.
  std::filesystem::path folder;
  // Called from the encoding thread when it has news (the file finished or
  // failed): the window wakes to say it.
  std::function<void()> wake;
};

class Recording {
 public:
  explicit Recording(RecordingSettings settings);
  ~Recording();
  Recording(const Recording&) = delete;
  Recording& operator=(const Recording&) = delete;

  // Between a start and its stop.
  bool active() const;
  // Starts or stops; the words for the window's title.
  std::string toggle(std::uint64_t now);
  // The presenter's frame, just shown.
  void frame(const Picture& picture, std::uint64_t when);
  // What the encoding thread has come to say since it was last asked: where
  // the video went, what was dropped, or why there is none.
  std::optional<std::string> news();
  // At the exit: stops, and waits for the file to be finished.
  void finish(std::uint64_t now);

  // The folder videos go to: XDG_VIDEOS_DIR as xdg-user-dirs defines it, else
  // the current folder.
  static std::filesystem::path videos_folder();

  // One recording's file, queues and encoding thread.
  struct Session;

 private:
  // The finished session goes: the output no longer hands it the mix.
  void let_go();

  RecordingSettings settings_;
  std::unique_ptr<Session> session_;
};

}  // namespace pc::window
