// The main of the page: the arguments the page passes (the viewer's letters
// and a few platform options), the machine on the web backend, then the
// system's main. The page has written the issue to QUIRVAN1.DAT beforehand.
#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/backend.h"
#include "platform/bios.h"
#include "platform/dos.h"
#include "platform/entry.h"
#include "platform/files.h"
#include "platform/heap.h"
#include "platform/options.h"
#include "platform/power.h"
#include "platform/state.h"
#include "platform/web/web_backend.h"
#include "viewer/state_dump.h"

#undef main

// The system's variables for the state dump.

namespace {

constexpr int kUsageStatus = 2;
// The page ships it beside index.html and loads it itself.
constexpr const char* kSoundFont = "TimGM6mb.sf2";

}  // namespace

int main(int argc, char* argv[]) {
  const pc::ParsedOptions parsed = pc::parse_options(argc, argv);
  std::string error = parsed.error;
  const pc::Options& options = parsed.options;
  if (error.empty() &&
      (options.headless || options.help || options.version || !options.script.empty() ||
       !options.trace.empty() || !options.audio_out.empty() || options.scale != 0 ||
       options.fullscreen || options.fail_graphics != pc::FailGraphics::none)) {
    error = "quirvan: the page takes only --bios-ticks, --heap and --file";
  }
  if (!error.empty()) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return kUsageStatus;
  }

  const auto backend = pc::web::make_web_backend();
  pc::set_backend(backend.get());
  pc::power_on();
  pc::set_bios_tick_count(options.bios_ticks ? *options.bios_ticks
                                             : pc::bios_ticks_from_time_of_day());
  pc::set_heap_limit(options.heap);
  if (!options.file.empty()) pc::set_issue_path(options.file);
  pc::set_state_provider(system_state);
  audio::Options audio_options;
  audio_options.soundfont = kSoundFont;
  audio::start_device(audio_options);

  std::vector<char*> args = options.rest;
  const int count = static_cast<int>(args.size());
  args.push_back(nullptr);
  const int status = QUIRVAN_main(count, args.data());
  dos_exit(status);
}
