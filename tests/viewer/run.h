// Running the viewer headless on a fixture issue, as a reader would meet it.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "authoring/issue_file.h"
#include "tests/support/outputs.h"
#include "tests/support/process.h"

namespace run {

using Result = support::Outcome;  // standard output in code page 437 bytes
using Shot = support::Shot;

// A fresh directory of its own for each run.
std::string make_dir(const std::string& name);

// Small issue: sections with the given articles, a transparent title, a few phrases,
// short sounds and music images that end at once.
authoring::Issue small_issue(std::vector<std::string> articles, int phrases = 3);
std::string write(const std::string& dir, const authoring::Bytes& bytes);

// Runs quirvan --headless in `dir` with the script's lines, the issue `file` and
// further options and switches.
Result viewer(const std::string& dir, const std::vector<std::string>& script,
              const std::string& file, const std::vector<std::string>& args = {});

inline nlohmann::json state(const std::string& path) {
  return support::read_state(path);
}
inline Shot shot(const std::string& path) {
  return support::read_shot(path);
}

int count(const std::string& haystack, const std::string& needle);

}  // namespace run
