// Parsing of the platform options. Anything that begins with "--" is ours; the
// viewer's switches are single letters and never do.
#include "platform/options.h"

#include <charconv>
#include <limits>
#include <string_view>

#include "platform/heap.h"

namespace pc {

namespace {

template <typename T>
bool parse_number(std::string_view text, T& out) {
  if (text.empty()) return false;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
  return error == std::errc{} && end == text.data() + text.size();
}

}  // namespace

std::string usage_text() {
  return "usage: quirvan [options] [D] [M] [B]\n"
         "Shows the issue QUIRVAN1.DAT of the current directory.\n"
         "Switches: D no digital sound, M no music, B 16-colour mode.\n"
         "Options:\n"
         "  --headless              no window, no audio device; time moves as the script says\n"
         "  --script=FILE           headless: the keys, ticks, shots and states to run\n"
         "  --trace=FILE            write every key read and driver call to FILE\n"
         "  --audio-out=FILE.wav    headless: write the sound to a WAV file\n"
         "  --bios-ticks=N          the BIOS tick count at start (headless default 0)\n"
         "  --heap=BYTES            limit of the viewer's own memory (default 16777216)\n"
         "  --fail-graphics=256|all headless: the 256-colour mode, or every mode, fails\n"
         "  --file=PATH             read this issue file instead of QUIRVAN1.DAT\n"
         "  --soundfont=FILE        the General MIDI SoundFont for the music\n"
         "  --scale=N               window: N times 640 x 480\n"
         "  --fullscreen            window: start in full screen\n"
         "  --help                  show this text\n"
         "  --version               show the version\n";
}

ParsedOptions parse_options(int argc, char* argv[]) {
  ParsedOptions parsed;
  Options& o = parsed.options;
  o.heap = kDefaultHeapLimit;
  auto fail = [&parsed](std::string message) {
    parsed.error = "quirvan: " + message + " (see --help)";
    return parsed;
  };
  if (argc > 0) o.rest.push_back(argv[0]);
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (!arg.starts_with("--")) {
      o.rest.push_back(argv[i]);
      continue;
    }
    const auto equals = arg.find('=');
    const std::string_view name = arg.substr(0, equals);
    const bool has_value = equals != std::string_view::npos;
    const std::string value = has_value ? std::string(arg.substr(equals + 1)) : std::string();
    auto flag = [&](bool& target) {
      if (has_value) return false;
      target = true;
      return true;
    };
    auto text = [&](std::string& target) {
      if (!has_value || value.empty()) return false;
      target = value;
      return true;
    };
    bool good = true;
    if (name == "--headless") {
      good = flag(o.headless);
    } else if (name == "--fullscreen") {
      good = flag(o.fullscreen);
    } else if (name == "--help") {
      good = flag(o.help);
    } else if (name == "--version") {
      good = flag(o.version);
    } else if (name == "--script") {
      good = text(o.script);
    } else if (name == "--trace") {
      good = text(o.trace);
    } else if (name == "--audio-out") {
      good = text(o.audio_out);
    } else if (name == "--file") {
      good = text(o.file);
    } else if (name == "--soundfont") {
      good = text(o.soundfont);
    } else if (name == "--bios-ticks") {
      std::uint32_t ticks = 0;
      good = has_value && parse_number(value, ticks);
      if (good) o.bios_ticks = ticks;
    } else if (name == "--heap") {
      good = has_value && parse_number(value, o.heap);
    } else if (name == "--scale") {
      good = has_value && parse_number(value, o.scale) && o.scale >= 1 && o.scale <= 16;
    } else if (name == "--fail-graphics") {
      if (value == "256") {
        o.fail_graphics = FailGraphics::vga256;
      } else if (value == "all") {
        o.fail_graphics = FailGraphics::all;
      } else {
        good = false;
      }
    } else {
      return fail("unknown option " + std::string(name));
    }
    if (!good) return fail("bad value in " + std::string(arg));
  }
  return parsed;
}

}  // namespace pc
