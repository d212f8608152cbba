/*
 * Keeps the chosen level apart from the mute flag: muting sends 0 to the mixer, and unmuting sends
 * back the level from start() or the last change().
 */
#include "platform/window/window_volume.h"

#include <algorithm>

#include "i18n/translate.h"
#include "platform/audio/audio.h"

namespace pc::window {

void VolumeKeys::start() {
  volume_ = audio::volume();
}

std::string VolumeKeys::toggle_mute() {
  muted_ = !muted_;
  audio::set_volume(muted_ ? 0 : volume_);
  return muted_ ? _("sound off") : i18n::format(_("sound on, volume %d"), volume_);
}

std::string VolumeKeys::change(int step) {
  volume_ = std::clamp(volume_ + step, 0, 100);
  muted_ = false;
  audio::set_volume(volume_);
  return i18n::format(_("volume %d"), volume_);
}

}  // namespace pc::window
