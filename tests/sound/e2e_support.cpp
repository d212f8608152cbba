/*
 * Stages one end-to-end run: the issue and the script go into a fresh directory, the program runs
 * there to its end, and its exit status and trace come back in a Run. The Run keeps the
 * directory's path, so shots and states are read from disk when asked for, while trace searches
 * work on the lines parsed at the end of the run.
 */
#include "tests/sound/e2e_support.h"

#include <filesystem>
#include <iterator>

#include "tests/audio/xmi_fixture.h"
#include "tests/support/process.h"

namespace e2e {

namespace fs = std::filesystem;

namespace {

// A sequence that is silent for `intervals` (120 a second) and then ends.
fixture::Bytes silence(int intervals) {
  fixture::Bytes events;
  // A delay byte holds at most 127, so longer silences are split: 240 becomes 127 and 113, and 120
  // stays one byte.
  for (; intervals > 0; intervals -= 127) {
    events.push_back(static_cast<std::uint8_t>(intervals > 127 ? 127 : intervals));
  }
  events.insert(events.end(), std::begin(fixture::kEnd), std::end(fixture::kEnd));
  return events;
}

}  // namespace

nlohmann::json Run::state(const std::string& name) const {
  return support::read_state(fs::path(dir) / name);
}

std::vector<std::uint8_t> Run::shot(const std::string& name) const {
  return support::read_shot(fs::path(dir) / name).pixels;
}

// Matches the start of a line, not the whole. The trace's size stands for "not found", also when
// `from` is past the end.
std::size_t Run::index_of(const std::string& what, std::size_t from) const {
  for (std::size_t i = from; i < trace.size(); ++i) {
    if (trace[i].what.rfind(what, 0) == 0) return i;
  }
  return trace.size();
}

long long Run::tick_of(const std::string& what, std::size_t from) const {
  const std::size_t i = index_of(what, from);
  return i < trace.size() ? static_cast<long long>(trace[i].tick) : -1;
}

Run run(const authoring::Issue& issue, const std::string& script,
        const std::vector<std::string>& options) {
  Run r;
  const fs::path dir = support::fresh_dir("sound");
  r.dir = dir.string();
  support::write_file(dir / "QUIRVAN1.DAT", authoring::write_issue(issue));
  support::write_file(dir / "script.txt", script);
  // The names are relative because the child starts in `dir`.
  std::vector<std::string> args = {"--headless", "--script=script.txt", "--file=QUIRVAN1.DAT",
                                   "--trace=trace.txt"};
  args.insert(args.end(), options.begin(), options.end());
  r.status = support::run_program(QUIRVAN_BIN, args, dir).status;
  // Without a trace file the trace stays empty, and tick_of then answers -1.
  if (fs::exists(dir / "trace.txt"))
    r.trace = support::parse_trace(support::read_file(dir / "trace.txt"));
  return r;
}

authoring::Issue standard_issue() {
  authoring::Issue issue;
  auto samples = [](std::uint32_t n) { return authoring::Bytes(n, 0x80); };
  issue.sounds.opening = samples(kOpening);
  issue.sounds.farewell = samples(kFarewell);
  issue.sounds.section_enter = samples(kEnter);
  issue.sounds.section_exit = samples(kExit);
  issue.sounds.flash = samples(kFlash);
  // File 0: sequence 0 lasts two seconds, 1 one second. File 1: three sequences.
  issue.music[0] = fixture::xdir_cat({silence(240), silence(120)});
  issue.music[1] = fixture::xdir_cat({silence(120), silence(120), silence(60)});
  issue.title.assign(authoring::kTitleWidth * authoring::kTitleHeight, 0);
  issue.phrases = {"HOLA", "CHAU"};
  // The last two numbers are the music file and the sequence; 9 asks for silence.
  issue.sections = {
      {"Menu music", "same file and sequence as the menu\n", 0, 0},
      {"Other file", "file 1, sequence 2\n", 1, 2},
      {"Same file", "file 0, sequence 1\n", 0, 1},
      {"Silence", "file 1, no music\n", 1, 9},
  };
  return issue;
}

}  // namespace e2e
