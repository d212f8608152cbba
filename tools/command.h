// The subcommands of quirvan-issue and what they share.
#pragma once

#include <cstdint>
#include <filesystem>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "authoring/issue_file.h"

namespace tool {

// Wrong use of the command line: exit status 2.
class UsageError : public std::runtime_error {
  using std::runtime_error::runtime_error;
};
// The work failed: exit status 1.
class Failure : public std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Several faults found in one run, each in words: exit status 1.
class Failures : public Failure {
 public:
  Failures(std::vector<std::string> list, bool more)
      : Failure(list.empty() ? "" : list.front()), list_(std::move(list)), more_(more) {}
  const std::vector<std::string>& list() const { return list_; }
  // There were more past the limit, neither shown nor looked for.
  bool more() const { return more_; }

 private:
  std::vector<std::string> list_;
  bool more_;
};

using Args = std::vector<std::string>;

// Each returns the exit status; `args` follow the subcommand's name.
int build_command(const Args& args);
int extract_command(const Args& args);
int info_command(const Args& args);
int check_command(const Args& args);
int export_command(const Args& args);

std::vector<std::uint8_t> read_file(const std::filesystem::path& path);
// A text file that may hold at most `most` bytes; nothing for a larger one,
// found before it is read.
std::optional<std::string> read_text_at_most(const std::filesystem::path& path, std::size_t most);
// Writes through a temporary file, so a failure never leaves half a file.
void write_file(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);
void write_text(const std::filesystem::path& path, const std::string& text);

// A music image of `size` bytes is more than the viewer loads: a Failure naming `name`.
void refuse_oversized_music(std::size_t size, const std::string& name);

// The usual shape: one input, maybe "-o OUT", maybe flags. --help is handled
// by the caller before.
struct Parsed {
  std::vector<std::string> positional;
  std::string output;
  std::vector<std::string> flags;
};
Parsed parse_args(const Args& args, bool takes_output, const std::vector<std::string>& flags);
bool wants_help(const Args& args);

// What `info --json` prints: the index, the sections and the resources.
nlohmann::json describe_issue(const std::vector<std::uint8_t>& file,
                              const authoring::ReadResult& read);

}  // namespace tool
