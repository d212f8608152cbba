// Reading what a headless run wrote: files, screen shots, states, the trace.
#pragma once

#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace support {

// The whole file; empty when it cannot be read.
std::string read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, std::string_view bytes);
void write_file(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);

struct Shot {
  int width = 640, height = 480;
  std::vector<std::uint8_t> pixels;   // width x height palette indices
  std::vector<std::uint8_t> palette;  // r, g, b a colour: 256 of them, 16 on the text screen
  int at(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
};
// A `shot` command's PNG; throws when it is missing or not an indexed image
// of 640 x `height` (480; the text screen's shots are 400).
Shot read_shot(const std::filesystem::path& path, int height = 480);
// A shot of either screen: 640 x 480, or 640 x 400 of the text screen.
Shot read_any_shot(const std::filesystem::path& path);

// A `state` command's JSON; throws when it is missing or does not parse.
nlohmann::json read_state(const std::filesystem::path& path);

struct TraceLine {
  std::uint64_t tick = 0;
  std::string what;  // the line after "tick=N "
};
// The lines of a trace that begin with "tick="; others are skipped.
std::vector<TraceLine> parse_trace(const std::string& text);

}  // namespace support
