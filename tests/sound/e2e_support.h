// Running the viewer headless on a fixture issue and reading what it wrote.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "authoring/issue_file.h"
#include "tests/support/outputs.h"

namespace e2e {

using TraceLine = support::TraceLine;

// One run's results; its directory goes when the test process ends (support::fresh_dir).
struct Run {
  int status = -1;
  std::string dir;  // where the script's shots and states went
  std::vector<TraceLine> trace;

  nlohmann::json state(const std::string& name) const;  // a state file's "vars" and the rest
  std::vector<std::uint8_t> shot(const std::string& name) const;  // 640 x 480 palette indices
  // The tick of the first line that begins with `what`, from line `from` on; -1 when none.
  long long tick_of(const std::string& what, std::size_t from = 0) const;
  std::size_t index_of(const std::string& what, std::size_t from = 0) const;
};

// Writes the issue and the script into a fresh directory and runs
// `quirvan --headless --script=... --file=... --trace=... options switches`.
Run run(const authoring::Issue& issue, const std::string& script,
        const std::vector<std::string>& options = {});

// The fixture most runs use: five sounds whose lengths tell them apart, two music
// files of short silent sequences, four sections and two phrases.
authoring::Issue standard_issue();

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

}  // namespace e2e
