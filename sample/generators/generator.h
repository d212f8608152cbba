// What the generators of the sample issue share: a command line of one
// operand, and an output file written in one go.
#pragma once

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

namespace sample {

// The exit status when the command line is not the one operand a generator
// takes, after printing the usage: to stdout when asked for with --help or
// -h, to stderr otherwise. Empty when the generator goes on.
inline std::optional<int> usage_exit(int argc, char* argv[], const char* usage) {
  if (argc == 2 && std::strcmp(argv[1], "--help") != 0 && std::strcmp(argv[1], "-h") != 0)
    return std::nullopt;
  std::fputs(usage, argc == 2 ? stdout : stderr);
  return argc == 2 ? 0 : 2;
}

// Writes the bytes to path; on failure says so on stderr, after the program.
inline bool write_file(const char* program, const std::string& path, const void* data,
                       std::size_t size) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  bool ok = f != nullptr && std::fwrite(data, 1, size, f) == size;
  if (f != nullptr && std::fclose(f) != 0) ok = false;
  if (!ok) std::fprintf(stderr, "%s: cannot write %s\n", program, path.c_str());
  return ok;
}

}  // namespace sample
