// Runs the quirvan executable as a user would, for the end-to-end tests.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/outputs.h"
#include "tests/support/process.h"

namespace pc::testing {

using Run = support::Outcome;
using support::read_file;
using support::write_file;

// Runs quirvan with `args` in `dir`, standard input from `input` (a path).
Run run_quirvan(const std::vector<std::string>& args, const std::filesystem::path& dir,
                const std::string& input = "/dev/null", const std::string& display = {});

// A fresh directory holding a small, sound issue as QUIRVAN1.DAT.
std::filesystem::path issue_dir(const std::string& name);

}  // namespace pc::testing
