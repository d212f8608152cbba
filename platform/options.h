// The platform's own command-line options, taken out before the system's main
// sees the arguments.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pc {

enum class FailGraphics { none, vga256, all };

struct Options {
  bool headless = false;
  std::string script;
  std::string trace;
  std::string audio_out;
  std::optional<std::uint32_t> bios_ticks;
  unsigned long heap = 0;  // set from the default when not given
  FailGraphics fail_graphics = FailGraphics::none;
  std::string file;
  std::string soundfont;
  int scale = 0;  // 0: the window chooses
  bool fullscreen = false;
  bool help = false;
  bool version = false;
  // argv[0] and the system's own arguments, in order.
  std::vector<char*> rest;
};

struct ParsedOptions {
  Options options;
  std::string error;  // one line; empty when the command line is good
};

ParsedOptions parse_options(int argc, char* argv[]);
// The text of --help.
std::string usage_text();

}  // namespace pc
