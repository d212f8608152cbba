/*
 * Moves 256 shown colours toward a target by a step that grows with the time since the last call,
 * then packs them as ARGB. The levels stay floats between calls, so steps smaller than one unit
 * still add up.
 */
#include "platform/gentle_palette.h"

#include <algorithm>
#include <cmath>

#include "platform/backend.h"

namespace pc {

namespace {

// Only ever sets `moving`; follow() clears it before the calls that share it.
float toward(float from, float to, float limit, bool& moving) {
  const float d = to - from;
  if (std::fabs(d) <= limit) return to;
  moving = true;
  return from + (d > 0 ? limit : -limit);
}

std::uint32_t to_argb(float r, float g, float b) {
  auto c = [](float v) {
    return static_cast<std::uint32_t>(std::lround(std::clamp(v, 0.0f, 63.0f) * 255.0f / 63.0f));
  };
  return 0xFF000000u | c(r) << 16 | c(g) << 8 | c(b);
}

}  // namespace

void GentlePalette::follow(const std::array<Rgb6, 256>& target, std::uint64_t now) {
  if (!started_) {  // the first picture shows as it is
    for (std::size_t i = 0; i < target.size(); ++i)
      shown_[i] = {float(target[i].r), float(target[i].g), float(target[i].b)};
    started_ = true;
  }
  const double seconds = now > last_ ? static_cast<double>(now - last_) / kPitHz : 0.0;
  last_ = now;
  // A sixtieth of a second allows 2.1 units; from half a second on, 63 spans the whole range.
  const auto limit = static_cast<float>(std::min(63.0, seconds * kUnitsPerSecond));
  moving_ = false;
  for (std::size_t i = 0; i < target.size(); ++i) {
    Level& s = shown_[i];
    s.r = toward(s.r, target[i].r, limit, moving_);
    s.g = toward(s.g, target[i].g, limit, moving_);
    s.b = toward(s.b, target[i].b, limit, moving_);
    argb_[i] = to_argb(s.r, s.g, s.b);
  }
}

}  // namespace pc
