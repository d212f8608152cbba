// The main of the page: the arguments the page passes (the viewer's letters
// and a few platform options), the machine on the web backend, then the
// system's main. The page has written the issue to QUIRVAN1.DAT beforehand.
#include <algorithm>
#include <array>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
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
// Port: what the page may pass; any other option is refused.
constexpr std::array<std::string_view, 4> kPageOptions{"--bios-ticks", "--heap", "--file",
                                                       "--reduced-flashing"};

// The first option outside kPageOptions, or empty.
std::string_view option_not_taken(int argc, char* argv[]) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (!arg.starts_with("-")) continue;
    const std::string_view name = arg.substr(0, arg.find('='));
    if (std::find(kPageOptions.begin(), kPageOptions.end(), name) == kPageOptions.end())
      return name;
  }
  return {};
}

}  // namespace

int main(int argc, char* argv[]) {
  const pc::ParsedOptions parsed = pc::parse_options(argc, argv);
  std::string error = parsed.error;
  const pc::Options& options = parsed.options;
  if (const std::string_view name = option_not_taken(argc, argv); error.empty() && !name.empty()) {
    error = "quirvan: the page takes no " + std::string(name) +
            " (only --bios-ticks, --heap, --file and --reduced-flashing)";
  }
  if (!error.empty()) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return kUsageStatus;
  }

  const auto backend = pc::web::make_web_backend(options.reduced_flashing);
  pc::set_backend(backend.get());
  pc::power_on();
  pc::set_bios_tick_count(options.bios_ticks ? *options.bios_ticks
                                             : pc::bios_ticks_from_time_of_day());
  pc::set_heap_limit(options.heap);
  if (!options.file.empty()) pc::set_issue_path(options.file);
  pc::set_state_provider(system_state);
  // The sound is made in the worklet, which fetches its own instruments.
  audio::start_device(audio::Options{});

  std::vector<char*> args = options.rest;
  const int count = static_cast<int>(args.size());
  args.push_back(nullptr);
  const int status = QUIRVAN_main(count, args.data());
  dos_exit(status);
}
