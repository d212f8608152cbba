// The seams of the tree, read from its #include lines: the system sees only
// the PC's API headers, only the driver interface and the backends reach into
// the sound hardware, and no two modules of the platform include each other.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const fs::path kRoot = QUIRVAN_SOURCE_DIR;

// Every source file under `folder`, as a path from the root, and the tree's
// own headers it includes ("platform/dos.h").
std::map<std::string, std::vector<std::string>> includes_under(const std::string& folder) {
  static const std::regex include_line(R"re(^\s*#\s*include\s*"([^"]+)")re");
  std::map<std::string, std::vector<std::string>> out;
  for (const auto& entry : fs::recursive_directory_iterator(kRoot / folder)) {
    const std::string ext = entry.path().extension().string();
    if (ext != ".cpp" && ext != ".h") continue;
    auto& list = out[fs::relative(entry.path(), kRoot).generic_string()];
    std::ifstream in(entry.path());
    std::smatch m;
    for (std::string line; std::getline(in, line);)
      if (std::regex_search(line, m, include_line)) list.push_back(m[1]);
  }
  return out;
}

bool starts_with(const std::string& s, const std::string& prefix) {
  return s.rfind(prefix, 0) == 0;
}

// A header and its source file are one module: "platform/audio/mixer".
std::string module_of(const std::string& path) {
  return path.substr(0, path.rfind('.'));
}

TEST(IncludeGraph, NoCycleInsideThePlatform) {
  std::map<std::string, std::set<std::string>> edges;
  for (const auto& [file, included] : includes_under("platform")) {
    const std::string from = module_of(file);
    for (const std::string& header : included)
      if (starts_with(header, "platform/") && module_of(header) != from)
        edges[from].insert(module_of(header));
  }
  // Depth-first: a module met again while it is on the path closes a cycle.
  std::map<std::string, int> state;  // 1 on the path, 2 done
  std::vector<std::string> path;
  std::vector<std::string> cycles;
  std::function<void(const std::string&)> visit = [&](const std::string& m) {
    state[m] = 1;
    path.push_back(m);
    for (const std::string& next : edges[m]) {
      if (state[next] == 1) {
        std::string cycle;
        for (auto it = std::find(path.begin(), path.end(), next); it != path.end(); ++it)
          cycle += *it + " -> ";
        cycles.push_back(cycle + next);
      } else if (state[next] == 0) {
        visit(next);
      }
    }
    path.pop_back();
    state[m] = 2;
  };
  for (const auto& [m, unused] : edges)
    if (state[m] == 0) visit(m);
  for (const std::string& cycle : cycles) ADD_FAILURE() << cycle;
}

TEST(IncludeGraph, OnlyTheDriverInterfaceAndTheBackendsReachTheSoundHardware) {
  for (const char* folder : {"platform", "app", "viewer", "display", "timing", "sound"}) {
    for (const auto& [file, included] : includes_under(folder)) {
      // The video file is an output beside the WAV writer: it takes the mix as it is.
      if (starts_with(file, "platform/audio/") || file == "platform/int66.cpp" ||
          starts_with(file, "platform/headless/") || starts_with(file, "platform/window/") ||
          starts_with(file, "platform/web/") || starts_with(file, "platform/video/"))
        continue;
      for (const std::string& header : included)
        EXPECT_FALSE(starts_with(header, "platform/audio/")) << file << " includes " << header;
    }
  }
}

TEST(IncludeGraph, TheSystemSeesOnlyThePcsHeaders) {
  const std::set<std::string> pc_headers = {
      "platform/dos.h",     "platform/graphics.h", "platform/int66.h", "platform/SVGA16.h",
      "platform/SVGA256.h", "platform/fonts.h",    "platform/entry.h"};
  // The state dump is the port's window onto the viewer, not one of its routines.
  const std::set<std::string> dump_headers = {"platform/cp437.h", "platform/heap.h"};
  for (const char* folder : {"viewer", "display", "timing", "sound"}) {
    for (const auto& [file, included] : includes_under(folder)) {
      for (const std::string& header : included) {
        // The viewer's own texts are said as they were, in no catalogue.
        EXPECT_FALSE(starts_with(header, "i18n/")) << file << " includes " << header;
        if (!starts_with(header, "platform/")) continue;
        const bool allowed = pc_headers.count(header) != 0 ||
                             (file == "viewer/state_dump.cpp" && dump_headers.count(header) != 0);
        EXPECT_TRUE(allowed) << file << " includes " << header;
      }
    }
  }
}

}  // namespace
