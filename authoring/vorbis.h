// Sound effects as Ogg Vorbis, for players that take no WAV.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace authoring {

// An Ogg Vorbis file of the viewer's raw samples (mono, 11,025 Hz, unsigned
// 8 bits). The same samples always give the same bytes. Throws
// std::runtime_error when libsndfile cannot encode.
std::vector<std::uint8_t> sound_ogg(std::span<const std::uint8_t> samples);

}  // namespace authoring
