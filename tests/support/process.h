// Running a program as a user would: its own directory, no shell, and what it
// wrote kept for the test to read.
#pragma once

#include <sys/types.h>

#include <cstdio>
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

// What a shell command line writes on its standard output, as it wrote it.
std::string output_of(const std::string& command);

// A program started as run_program starts it and left to run, so that the
// test can act on it meanwhile (keys in its window, a signal).
class Running {
 public:
  Running(const std::string& program, const std::vector<std::string>& args,
          const std::filesystem::path& dir = {}, const std::string& input = "/dev/null",
          const std::string& display = {}, const std::vector<std::string>& environment = {});
  ~Running();  // one still running is killed
  Running(const Running&) = delete;
  Running& operator=(const Running&) = delete;

  pid_t pid() const { return child_; }
  // Whether it has ended, without waiting.
  bool ended();
  // What it did, once it has ended, waiting `seconds` at most (-1: as long as
  // it takes); one that had not ended by then is killed and its status is -1.
  Outcome finish(int seconds);

 private:
  std::FILE* out_;
  std::FILE* err_;
  pid_t child_ = -1;
  bool reaped_ = false;
  int wstatus_ = 0;
};

}  // namespace support
