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
  std::vector<std::uint8_t> pixels;   // 640 x 480 palette indices (rows of 640)
  std::vector<std::uint8_t> palette;  // 256 x r, g, b
  int at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * 640 + x]; }
};
// A `shot` command's PNG; throws when it is missing or not an indexed image
// of 640 x `height` (480; the text screen's F12 shots are 400).
Shot read_shot(const std::filesystem::path& path, int height = 480);

// A `state` command's JSON; throws when it is missing or does not parse.
nlohmann::json read_state(const std::filesystem::path& path);

struct TraceLine {
  std::uint64_t tick = 0;
  std::string what;  // the line after "tick=N "
};
// The lines of a trace that begin with "tick="; others are skipped.
std::vector<TraceLine> parse_trace(const std::string& text);

}  // namespace support
