/*
 * Prepares directories, issue files and scripts for the viewer, runs it there and collects what it
 * left behind. A headless run writes the issue and the script first, since the viewer is given
 * their names relative to its working directory, then reads the trace back into HeadlessRun, whose
 * methods search it or load other files from the same directory. The fixture issues are built in
 * memory from silent sounds and music, so that tests can rely on their lengths.
 */
#include "tests/support/viewer.h"

#include <iterator>

#include "tests/support/xmi_fixture.h"

namespace support {

namespace fs = std::filesystem;

namespace {

// A sequence that is silent for `intervals` (120 a second) and then ends.
fixture::Bytes silence(int intervals) {
  fixture::Bytes events;
  // A delay byte holds at most 127, so longer silences take several that add up: 240 becomes 127
  // and 113. Zero or less leaves just the end event.
  for (; intervals > 0; intervals -= 127) {
    events.push_back(static_cast<std::uint8_t>(intervals > 127 ? 127 : intervals));
  }
  events.insert(events.end(), std::begin(fixture::kEnd), std::end(fixture::kEnd));
  return events;
}

}  // namespace

const char* viewer_binary() {
  return QUIRVAN_BINARY;
}

Outcome run_viewer(const std::vector<std::string>& args, const fs::path& dir,
                   const std::string& input, const std::string& display) {
  return run_program(viewer_binary(), args, dir, input, display);
}

Outcome run_script(const fs::path& dir, const std::vector<std::string>& script,
                   const std::string& file, const std::vector<std::string>& args) {
  std::string lines;
  for (const auto& line : script) lines += line + '\n';
  write_file(dir / "script.txt", lines);
  std::vector<std::string> words = {"--headless", "--script=script.txt"};
  if (!file.empty()) words.push_back("--file=" + file);
  words.insert(words.end(), args.begin(), args.end());
  return run_viewer(words, dir);
}

nlohmann::json HeadlessRun::state(const std::string& name) const {
  return read_state(fs::path(dir) / name);
}

std::vector<std::uint8_t> HeadlessRun::shot(const std::string& name) const {
  return read_shot(fs::path(dir) / name).pixels;
}

std::size_t HeadlessRun::index_of(const std::string& what, std::size_t from) const {
  for (std::size_t i = from; i < trace.size(); ++i) {
    // rfind from position 0 can match only at the start, which makes this a prefix test.
    if (trace[i].what.rfind(what, 0) == 0) return i;
  }
  // The trace's size stands for not found, so a caller must compare before indexing, as tick_of
  // does.
  return trace.size();
}

long long HeadlessRun::tick_of(const std::string& what, std::size_t from) const {
  const std::size_t i = index_of(what, from);
  return i < trace.size() ? static_cast<long long>(trace[i].tick) : -1;
}

HeadlessRun run_headless(const authoring::Issue& issue, const std::string& script,
                         const std::vector<std::string>& options) {
  HeadlessRun r;
  // Each run gets a new directory, so no trace or state from an earlier run can be mistaken for
  // this one's.
  const fs::path dir = fresh_dir("headless");
  r.dir = dir.string();
  write_file(dir / "QUIRVAN1.DAT", authoring::write_issue(issue));
  write_file(dir / "script.txt", script);
  std::vector<std::string> args = {"--headless", "--script=script.txt", "--file=QUIRVAN1.DAT",
                                   "--trace=trace.txt"};
  // The caller's options come after the fixed ones on the command line.
  args.insert(args.end(), options.begin(), options.end());
  Outcome outcome = run_viewer(args, dir);
  r.status = outcome.status;
  r.out = std::move(outcome.out);
  r.err = std::move(outcome.err);
  // A viewer that stops early may leave no trace; the trace then stays empty and the test can
  // still look at status and err.
  if (fs::exists(dir / "trace.txt")) r.trace = parse_trace(read_file(dir / "trace.txt"));
  return r;
}

authoring::Issue fixture_issue() {
  authoring::Issue issue;
  // 0x80 is the middle of the unsigned 8-bit range, so these samples are silence of a chosen
  // length.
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
  // The last two numbers of a section are its music file and sequence. File 1 has sequences 0 to
  // 2, so the 9 of the last section names none and it has no music.
  issue.sections = {
      {"Menu music", "same file and sequence as the menu\n", 0, 0},
      {"Other file", "file 1, sequence 2\n", 1, 2},
      {"Same file", "file 0, sequence 1\n", 0, 1},
      {"Silence", "file 1, no music\n", 1, 9},
  };
  return issue;
}

authoring::Issue fixture_issue(std::vector<std::string> articles, int phrases) {
  // Starts from the plain fixture to keep its music and title, then replaces sounds, phrases and
  // sections.
  authoring::Issue issue = fixture_issue();
  const authoring::Bytes blip(64, 0x80);
  issue.sounds = {blip, blip, blip, blip, blip};
  issue.phrases.clear();
  for (int k = 0; k < phrases; ++k) issue.phrases.push_back("Frase numero " + std::to_string(k));
  const char* captions[] = {"Editorial", "Noticias del under", "Programaci\xA2n", "Cartas"};
  issue.sections.clear();
  for (std::size_t k = 0; k < articles.size(); ++k) {
    authoring::Section s;
    // Captions repeat after four sections: the fifth article is Editorial again.
    s.caption = captions[k % 4];
    s.article = std::move(articles[k]);
    s.music_file = 1;
    s.sequence = 0;
    issue.sections.push_back(std::move(s));
  }
  return issue;
}

fs::path fixture_dir(const std::string& name) {
  const fs::path dir = fresh_dir("fixture_" + name);
  write_issue_file(dir, authoring::write_issue(fixture_issue()));
  return dir;
}

std::string write_issue_file(const fs::path& dir, const authoring::Bytes& bytes) {
  const fs::path path = dir / "QUIRVAN1.DAT";
  write_file(path, bytes);
  return path.string();
}

int count(const std::string& haystack, const std::string& needle) {
  int n = 0;
  // Searching on from at + 1 rather than past the match counts overlaps: "aa" occurs twice in
  // "aaa". An empty needle gives the haystack's length plus one.
  for (auto at = haystack.find(needle); at != std::string::npos; at = haystack.find(needle, at + 1))
    ++n;
  return n;
}

}  // namespace support
