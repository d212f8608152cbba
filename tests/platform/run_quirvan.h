// Runs the quirvan executable as a user would, for the end-to-end tests.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace pc::testing {

struct Run {
  int status = -1;  // the exit status, or 128 + signal
  std::string out;  // standard output
  std::string err;  // standard error
};

// Runs quirvan with `args` in `dir`, standard input from `input` (a path).
Run run_quirvan(const std::vector<std::string>& args, const std::filesystem::path& dir,
                const std::string& input = "/dev/null");

std::string read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, const std::string& bytes);

// A fresh directory holding a small, sound issue as QUIRVAN1.DAT.
std::filesystem::path issue_dir(const std::string& name);

}  // namespace pc::testing
