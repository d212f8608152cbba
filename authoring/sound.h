// Sound effects: any file libsndfile reads to the viewer's raw samples
// (mono, 11,025 Hz, unsigned 8 bits), and those back to WAV.
#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace authoring {

constexpr int kSoundRate = 11025;
constexpr std::size_t kMaxSoundSamples = 65535;

// Throws std::runtime_error naming `path`: unreadable, empty, or longer than
// the viewer plays (saying by how much).
std::vector<std::uint8_t> convert_sound(const std::string& path);

// Converts samples already in memory: interleaved floats in -1..1.
std::vector<std::uint8_t> convert_samples(std::span<const float> frames, int channels, int rate,
                                          const std::string& name);

// A WAV file of 8-bit unsigned mono samples at 11,025 Hz.
std::vector<std::uint8_t> sound_wav(std::span<const std::uint8_t> samples);

}  // namespace authoring
