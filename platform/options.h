// The platform's own command-line options, taken out before the system's main
// sees the arguments. One table holds them: it parses the command line and the
// config file and prints --help.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pc {

enum class FailGraphics { none, vga256, all };
enum class ConsoleChoice { automatic, window, terminal };
enum class Scaling { integer, fit };

constexpr int kMaxVideoScale = 4;

struct Options {
  bool headless = false;
  std::string script;
  std::string trace;
  std::string audio_out;
  std::string video;
  int video_scale = 1;
  std::string recording = "mp4";  // what Shift+F12 records: mp4, mkv or webm
  std::optional<std::uint32_t> bios_ticks;
  unsigned long heap = 0;  // set from the default when not given
  FailGraphics fail_graphics = FailGraphics::none;
  std::string file;
  std::string soundfont;
  int scale = 0;  // 0: the window chooses
  bool fullscreen = false;
  ConsoleChoice console = ConsoleChoice::automatic;
  Scaling scaling = Scaling::integer;
  bool reduced_flashing = false;
  int volume = 100;  // percent
  bool verbose = false;
  bool help = false;
  bool version = false;
  // argv[0] and the system's own arguments, in order.
  std::vector<char*> rest;
};

// One option as --help, the README and the man page name it.
struct OptionInfo {
  std::string_view name;   // with the leading "--"
  std::string_view value;  // "" for a flag
  std::string_view help;
  bool in_config;  // the config file may set it too
};
std::span<const OptionInfo> option_table();

struct ParsedOptions {
  Options options;
  std::string error;  // one line; empty when the command line is good
};

// The command line over `base` (the defaults, or what the config file said).
ParsedOptions parse_options(int argc, char* argv[], const Options& base);
ParsedOptions parse_options(int argc, char* argv[]);
Options default_options();

// The user's config file ($XDG_CONFIG_HOME/quirvan/quirvan.toml).
std::string config_file_path();
// Reads a config file over `options`: "" when it is good or missing, else one line.
std::string read_config_file(const std::string& path, Options& options);

// The text of --help: the options, then the keys.
std::string usage_text();

}  // namespace pc
