// The real main: takes the platform options out of the command line, sets up
// the machine on one backend, then runs the system's main.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "app/issue_faults.h"
#include "i18n/catalogue.h"
#include "i18n/translate.h"
#include "platform/backend.h"
#include "platform/bios.h"
#include "platform/console.h"
#include "platform/dos.h"
#include "platform/endings.h"
#include "platform/entry.h"
#include "platform/files.h"
#include "platform/headless/headless_backend.h"
#include "platform/headless/headless_video.h"
#include "platform/headless/script.h"
#include "platform/heap.h"
#include "platform/install_paths.h"
#include "platform/log.h"
#include "platform/memory.h"
#include "platform/options.h"
#include "platform/power.h"
#include "platform/process.h"
#include "platform/sound_drivers.h"
#include "platform/state.h"
#include "platform/trace_file.h"
#include "platform/window/message_box.h"
#include "platform/window/window_backend.h"
#include "platform/window/window_state.h"
#include "viewer/state_dump.h"

#undef main

namespace {

constexpr int kUsageStatus = 2;

// Set when nobody reads standard error: a start from the desktop or a file manager.
bool tell_in_a_box = false;

[[noreturn]] void usage_error(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  if (tell_in_a_box) {
    std::string text = message;
    if (text.starts_with("quirvan: ")) text.erase(0, 9);
    pc::window::show_message_box(_("QUIRVAN cannot start"), text);
  }
  std::exit(kUsageStatus);
}

// Port: a reader who started us from a menu sees neither standard input nor
// standard error; a headless run shows nothing on the desktop.
bool mistakes_go_in_a_box(int argc, char* argv[]) {
  if (isatty(STDIN_FILENO) != 0 || isatty(STDERR_FILENO) != 0) return false;
  for (int i = 1; i < argc; ++i)
    if (std::string_view(argv[i]) == "--headless") return false;
  return true;
}

// Port: a file named on the command line that must be there to be read; its
// absence is told before the disclaimer, not after it. Only a regular file will
// do: reading a named pipe or a device would wait for ever or never end.
void check_readable(const char* option, const std::string& path) {
  // Not blocking: opening a named pipe would wait for a writer.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    const int error = errno;
    if (error == ENOENT || error == ENOTDIR)
      usage_error(i18n::format(_("quirvan: %s: no such file: %s"), option, path.c_str()));
    // ELOOP and the rest: the system's own words for it.
    usage_error(i18n::format(_("quirvan: %s: cannot read %s: %s"), option, path.c_str(),
                             std::strerror(error)));
  }
  struct stat status {};
  const bool known = fstat(fd, &status) == 0;
  const int error = errno;
  close(fd);
  if (!known) {
    usage_error(i18n::format(_("quirvan: %s: cannot read %s: %s"), option, path.c_str(),
                             std::strerror(error)));
  }
  const char* name = path.c_str();
  if (S_ISDIR(status.st_mode))
    usage_error(i18n::format(_("quirvan: %s: %s is a folder, not a file"), option, name));
  if (S_ISFIFO(status.st_mode))
    usage_error(i18n::format(_("quirvan: %s: %s is a named pipe, not a file"), option, name));
  if (S_ISSOCK(status.st_mode))
    usage_error(i18n::format(_("quirvan: %s: %s is a socket, not a file"), option, name));
  if (!S_ISREG(status.st_mode))
    usage_error(i18n::format(_("quirvan: %s: %s is a device, not a file"), option, name));
}

// Port: the sound drivers load before the viewer reads its switches, and the
// synthesizer with them, so that the first music finds it ready; with M the
// viewer plays none and it is not loaded. The switch as the viewer reads it:
// the first character of one of its first three arguments.
bool switched_off(const std::vector<char*>& args, char letter) {
  for (std::size_t k = 1; k < args.size() && k <= 3; ++k) {
    if (args[k] != nullptr && std::toupper(static_cast<unsigned char>(args[k][0])) == letter)
      return true;
  }
  return false;
}

// Where the disclaimer and the farewell show: a reader who started us from a
// menu has no terminal to see them on.
bool console_in_window(pc::ConsoleChoice choice) {
  switch (choice) {
    case pc::ConsoleChoice::window:
      return true;
    case pc::ConsoleChoice::terminal:
      return false;
    case pc::ConsoleChoice::automatic:
      break;
  }
  return isatty(STDIN_FILENO) == 0;
}

int run(int argc, char* argv[]) {
  tell_in_a_box = mistakes_go_in_a_box(argc, argv);
  pc::ParsedOptions parsed = pc::parse_options(argc, argv);
  if (!parsed.error.empty()) usage_error(parsed.error);
  if (!parsed.options.help && !parsed.options.version && !parsed.options.headless) {
    // Port: a headless run reads no config file, so the same script gives the same bytes.
    pc::Options configured = pc::default_options();
    const std::string config_error = pc::read_config_file(pc::config_file_path(), configured);
    if (!config_error.empty()) usage_error(config_error);
    parsed = pc::parse_options(argc, argv, configured);
    if (!parsed.error.empty()) usage_error(parsed.error);
  }
  pc::Options& options = parsed.options;
  pc::set_verbose(options.verbose);
  if (options.help) {
    std::fputs(pc::usage_text().c_str(), stdout);
    return 0;
  }
  if (options.version) {
    std::printf("quirvan %s\n", QUIRVAN_VERSION);
    return 0;
  }
  if (!options.headless) {
    auto needs_headless = [](const char* option) {
      usage_error(i18n::format(_("quirvan: %s needs --headless (see --help)"), option));
    };
    if (!options.script.empty()) needs_headless("--script");
    if (options.fail_graphics != pc::FailGraphics::none) needs_headless("--fail-graphics");
    if (!options.audio_out.empty()) needs_headless("--audio-out");
    if (!options.video.empty())
      usage_error(
          _("quirvan: --video needs --headless; in the window Shift+F12 records (see --help)"));
  }

  // Everything that can be wrong on the command line is found before the system starts.
  if (!options.file.empty()) check_readable("--file", options.file);
  if (!options.soundfont.empty()) check_readable("--soundfont", options.soundfont);
  // Port: without --file or an issue here, an installed viewer reads its installed sample.
  if (options.file.empty() && !std::filesystem::exists(pc::kIssueFileName)) {
    options.file = pc::installed_sample_issue();
  }
  pc::headless::Script script;
  if (options.headless && !options.script.empty()) {
    pc::headless::ParsedScript loaded = pc::headless::load_script(options.script);
    if (!loaded.error.empty()) usage_error("quirvan: " + loaded.error);
    script = std::move(loaded.script);
  }
  std::string error;
  if (!options.trace.empty() && !pc::open_trace(options.trace, error))
    usage_error("quirvan: " + error);

  std::unique_ptr<pc::Backend> backend;
  if (options.headless) {
    backend =
        std::make_unique<pc::headless::HeadlessBackend>(std::move(script), options.fail_graphics);
  } else {
    pc::WindowOptions window;
    window.scale = options.scale;
    window.fullscreen = options.fullscreen;
    window.fit = options.scaling == pc::Scaling::fit;
    window.reduced_flashing = options.reduced_flashing;
    window.state_path = pc::window::window_state_path();
    window.recording_extension = "." + options.recording;
    window.video_scale = options.video_scale;
    if (options.scale == 0 && !options.fullscreen)
      window.remembered = pc::window::load_window_state(window.state_path);
    backend = pc::make_window_backend(window);
    // Port: no display is a mistake of where we were started, told before the disclaimer.
    if (!pc::window_display_available(*backend)) std::exit(kUsageStatus);
  }
  pc::set_backend(backend.get());
  pc::power_on();
  if (!options.headless) {
    pc::set_console_keyboard(true);
    pc::set_console_in_window(console_in_window(options.console));
  }
  pc::install_signal_handlers();
  pc::set_bios_tick_count(options.bios_ticks ? *options.bios_ticks
                          : options.headless ? 0
                                             : pc::bios_ticks_from_time_of_day());
  pc::set_heap_limit(options.heap);
  if (!options.file.empty()) pc::set_issue_path(options.file);
  pc::set_state_provider(system_state);
  pc::set_issue_checker(app::first_issue_fault);
  pc::SoundDriverOptions sound;
  sound.soundfont = options.soundfont;
  sound.wav_out = options.audio_out;
  sound.volume = options.volume;
  sound.virtual_time = options.headless;
  sound.music = !switched_off(options.rest, 'M');
  sound.video = !options.video.empty();
  // Like a trace file that cannot be written, a WAV file or a video that cannot be is a usage
  // error.
  if (!options.video.empty() &&
      !pc::headless::start_video(options.video, options.video_scale, error)) {
    std::fprintf(stderr, "%s\n", i18n::format(_("quirvan: --video: %s"), error.c_str()).c_str());
    dos_exit(2);
  }
  if (!pc::load_sound_drivers(sound)) dos_exit(2);

  std::vector<char*> args = options.rest;
  const int count = static_cast<int>(args.size());
  args.push_back(nullptr);
  const int status = QUIRVAN_main(count, args.data());
  dos_exit(status);
}

}  // namespace

int main(int argc, char* argv[]) {
  i18n::use_catalogue("quirvan");
  pc::set_up_memory();
  // Port: the host's memory refused is said and ends with a status, wherever
  // on this thread it was refused; the system's own allocations end with theirs.
  try {
    return run(argc, argv);
  } catch (const std::bad_alloc&) {
    pc::out_of_memory(pc::Ending::machine_memory, _("the viewer"));
  }
}
