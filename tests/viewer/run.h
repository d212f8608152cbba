// Running the viewer headless on a fixture issue, as a reader would meet it.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "authoring/issue_file.h"

namespace run {

struct Result {
  int status = -1;
  std::string out;  // standard output, code page 437 bytes
  std::string err;
};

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

nlohmann::json state(const std::string& path);

struct Shot {
  std::vector<std::uint8_t> pixels;   // 640 x 480 palette indices
  std::vector<std::uint8_t> palette;  // 256 x r, g, b
  int at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * 640 + x]; }
};
Shot shot(const std::string& path);

int count(const std::string& haystack, const std::string& needle);

}  // namespace run
