// The issue file reader, with info and extract on top; when the file reads
// without a fault, what extract writes must build back to the writer's bytes.
//
// Seeds stay small: a title picture that starts right at the end of the input
// is taken as all zeros (the 308,278 bytes are appended here).
#include <iostream>
#include <streambuf>

#include "authoring/issue_file.h"
#include "fuzz/fuzz_support.h"
#include "tools/command.h"

namespace {

constexpr std::size_t kTitleFileBytes = 14 + 40 + 1024 + 640 * 480;

std::uint32_t le32(const std::vector<std::uint8_t>& f, std::size_t at) {
  return f[at] | f[at + 1] << 8 | f[at + 2] << 16 | std::uint32_t{f[at + 3]} << 24;
}

std::vector<std::uint8_t> with_title(const std::uint8_t* data, std::size_t size) {
  std::vector<std::uint8_t> file(data, data + size);
  if (size < 4) return file;
  const std::uint64_t index = le32(file, 0);
  if (index + authoring::kIndexBytes > size) return file;
  if (le32(file, index + 116) == size && le32(file, index + 120) == kTitleFileBytes)
    file.resize(size + kTitleFileBytes, 0);
  return file;
}

// What the commands print goes nowhere: only their results matter here.
class NullBuffer final : public std::streambuf {
 protected:
  int overflow(int c) override { return c; }
};

int run(const tool::Args& args, int (*command)(const tool::Args&)) {
  try {
    return command(args);
  } catch (const tool::UsageError&) {
    fuzz::check(false, "a command took its own arguments for wrong");
  } catch (const std::exception&) {
    return 1;  // a failure in words, as the tool reports it
  }
  return 1;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  static NullBuffer sink;
  std::cout.rdbuf(&sink);
  std::cerr.rdbuf(&sink);
  static fuzz::ScratchCleaner cleaner;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::uint8_t> file = with_title(data, size);
  const authoring::ReadResult read = authoring::read_issue(file);

  fuzz::clear_scratch();
  const std::filesystem::path dir = fuzz::scratch();
  const std::string input = (dir / "in.dat").string();
  fuzz::write_bytes(input, file);
  run({input}, tool::info_command);
  run({input, "--json"}, tool::info_command);
  const int check = run({input}, tool::check_command);
  fuzz::check((check == 0) == read.faults.empty(), "check disagrees with the reader");

  const std::string out = (dir / "out").string();
  const int extracted = run({input, "-o", out}, tool::extract_command);
  if (!read.faults.empty()) return 0;
  fuzz::check(extracted == 0, "extract failed on a file without faults");
  const std::string rebuilt = (dir / "rebuilt.dat").string();
  fuzz::check(run({out + "/issue.toml", "-o", rebuilt}, tool::build_command) == 0,
              "build refused what extract wrote from a file without faults");
  fuzz::check(fuzz::read_bytes(rebuilt) == authoring::write_issue(read.issue),
              "extract and build changed a resource");
  return 0;
}
