// The one way a test runs the viewer, and the one fixture issue it runs on.
#pragma once

#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "authoring/issue_file.h"
#include "tests/support/outputs.h"
#include "tests/support/process.h"

namespace support {

// The viewer built with the tests.
const char* viewer_binary();
// Runs it as a user runs it: `args` in `dir`
// (the current directory when empty), standard input from the file `input`,
// on the X display `display` when one is named.
Outcome run_viewer(const std::vector<std::string>& args, const std::filesystem::path& dir = {},
                   const std::string& input = "/dev/null", const std::string& display = {});

// Writes the script's lines into `dir` and runs `quirvan --headless
// --script=... [--file=FILE] args` there; no --file when `file` is empty.
Outcome run_script(const std::filesystem::path& dir, const std::vector<std::string>& script,
                   const std::string& file, const std::vector<std::string>& args = {});

// One headless run on an issue of its own, with its trace read back; its
// directory goes when the test process ends (fresh_dir).
struct HeadlessRun {
  int status = -1;
  std::string out, err;
  std::string dir;  // where the script's shots and states went
  std::vector<TraceLine> trace;

  nlohmann::json state(const std::string& name) const;
  std::vector<std::uint8_t> shot(const std::string& name) const;  // 640 x 480 palette indices
  // The tick of the first line that begins with `what`, from line `from` on; -1 when none.
  long long tick_of(const std::string& what, std::size_t from = 0) const;
  std::size_t index_of(const std::string& what, std::size_t from = 0) const;
};
// `quirvan --headless --script=... --file=... --trace=... options`.
HeadlessRun run_headless(const authoring::Issue& issue, const std::string& script,
                         const std::vector<std::string>& options = {});

// The fixture issue: five sounds whose lengths tell them apart, two music
// files of short silent sequences, four sections and two phrases.
authoring::Issue fixture_issue();
// The same with one section per article (the music of file 1, sequence 0),
// `phrases` numbered phrases and short sounds (64 samples), over before the
// next key: for tests of what the reader sees.
authoring::Issue fixture_issue(std::vector<std::string> articles, int phrases = 3);
// A fresh directory holding the fixture issue as QUIRVAN1.DAT.
std::filesystem::path fixture_dir(const std::string& name);
// Writes an issue file as QUIRVAN1.DAT into `dir`; its path.
std::string write_issue_file(const std::filesystem::path& dir, const authoring::Bytes& bytes);

// The fixture's sound lengths, in samples (and the ticks each lasts).
constexpr std::uint32_t kOpening = 65535;   // 108 ticks
constexpr std::uint32_t kFarewell = 11024;  // 18
constexpr std::uint32_t kEnter = 22050;     // 54
constexpr std::uint32_t kExit = 11025;      // 36
constexpr std::uint32_t kFlash = 5000;      // 18

// The trace line of a sound handed over at 0688h.
inline std::string play(std::uint32_t length) {
  return "call=0688 len=" + std::to_string(length) + " freq=11025";
}

// The case's name with its spaces as underscores, as the test names and GetParam() show it.
inline std::string case_name(const char* name) {
  std::string n;
  for (const char* s = name; *s; ++s) n += *s == ' ' ? '_' : *s;
  return n;
}

// How many times `needle` occurs in `haystack`, overlaps counted.
int count(const std::string& haystack, const std::string& needle);

}  // namespace support
