// The window's own volume keys: louder, softer and mute, over the mixer's
// volume; each says in a few words what it did, for the title.
#pragma once

#include <string>

namespace pc::window {

class VolumeKeys {
 public:
  static constexpr int kStep = 10;

  // Starts from the volume the mixer has (--volume, or the config's).
  void start();
  std::string toggle_mute();
  // By `step` percent, within 0 to 100; unmutes.
  std::string change(int step);

 private:
  int volume_ = 100;
  bool muted_ = false;
};

}  // namespace pc::window
