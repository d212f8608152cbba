// Running a program as a user would: its own directory, no shell, and what it
// wrote kept for the test to read.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace support {

// A new, empty directory under the temporary directory; never the same twice.
std::filesystem::path fresh_dir(const std::string& name);

struct Outcome {
  int status = -1;  // the exit status, or 128 + signal
  std::string out;  // standard output
  std::string err;  // standard error
};

// Runs `program` with `args` in `dir` (the current directory when empty),
// standard input from the file `input`. No sound device reaches it, no
// window unless `display` names an X server (":N"), and none of the user's
// settings: it has config and state folders of its own, and speaks English.
// `environment` ("NAME=VALUE") is set over all that.
Outcome run_program(const std::string& program, const std::vector<std::string>& args,
                    const std::filesystem::path& dir = {}, const std::string& input = "/dev/null",
                    const std::string& display = {},
                    const std::vector<std::string>& environment = {});

}  // namespace support
