// SoundFont lookup: the named file, the system's default GM SoundFonts, then
// the XDG data directories.
#include "platform/audio/soundfont.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <string_view>
#include <system_error>

namespace audio {
namespace {

namespace fs = std::filesystem;

// The small Vorbis-compressed FluidR3 first: the sound of the large one for a
// fraction of its memory. Debian keeps .sf3 files under sf3/.
constexpr const char* kSystemDefaults[] = {
    "/usr/share/sounds/sf3/FluidR3Mono_GM.sf3", "/usr/share/sounds/sf2/default-GM.sf2",
    "/usr/share/sounds/sf3/default-GM.sf3", "/usr/share/sounds/sf2/default-GM.sf3"};

// With an error_code the check answers false for a missing or unreadable path instead of throwing,
// so the search moves on.
bool is_file(const fs::path& p) {
  std::error_code ec;
  return fs::is_regular_file(p, ec);
}

// Appends the absolute entries of a colon-separated list in their order: "/a::b:/c" adds /a and
// /c.
void split_into(std::string_view list, std::vector<std::string>& out) {
  while (!list.empty()) {
    const auto colon = list.find(':');
    const std::string_view dir = list.substr(0, colon);
    if (!dir.empty() && dir.front() == '/')
      out.emplace_back(dir);  // XDG: relative ones are ignored
    // Needed before the step below: npos + 1 wraps to 0, which would remove nothing and loop
    // forever.
    if (colon == std::string_view::npos) break;
    list.remove_prefix(colon + 1);
  }
}

// Looks in `dir` itself, not below it. Directory order is unspecified, so the smallest path wins,
// which keeps the choice stable; empty when nothing matches.
std::string first_in(const fs::path& dir) {
  std::error_code ec;
  std::vector<fs::path> found;
  // A directory that can't be opened ends the loop at once; an error midway keeps what was already
  // found.
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path& p = it->path();
    const std::string ext = p.extension().string();
    if ((ext == ".sf2" || ext == ".sf3") && is_file(p)) found.push_back(p);
  }
  if (found.empty()) return {};
  return std::min_element(found.begin(), found.end())->string();
}

}  // namespace

// The order is the priority: the user's base first, then the system's, three folders under each.
// With only home set, to /home/u, the nine results begin with /home/u/.local/share/soundfonts.
std::vector<std::string> soundfont_dirs(const char* xdg_data_home, const char* xdg_data_dirs,
                                        const char* home) {
  std::vector<std::string> bases;
  if (xdg_data_home != nullptr && xdg_data_home[0] == '/') {
    bases.emplace_back(xdg_data_home);
  } else if (home != nullptr && home[0] == '/') {
    bases.push_back(std::string(home) + "/.local/share");
  }
  // Null and empty both mean the default list; a list holding only relative entries adds no base
  // at all.
  split_into(xdg_data_dirs != nullptr && xdg_data_dirs[0] != '\0' ? xdg_data_dirs
                                                                  : "/usr/local/share:/usr/share",
             bases);
  std::vector<std::string> dirs;
  for (const std::string& base : bases) {
    dirs.push_back(base + "/soundfonts");
    dirs.push_back(base + "/sounds/sf2");
    dirs.push_back(base + "/sounds/sf3");
  }
  return dirs;
}

// Any existing file in `files` beats everything in `dirs`; an empty string means neither had one.
std::string first_soundfont(const std::vector<std::string>& files,
                            const std::vector<std::string>& dirs) {
  for (const std::string& path : files) {
    if (is_file(path)) return path;
  }
  for (const std::string& dir : dirs) {
    std::string found = first_in(dir);
    if (!found.empty()) return found;
  }
  return {};
}

// A named file is returned unchecked, so a wrong name reaches the caller instead of quietly
// becoming a default.
std::string find_soundfont(const std::string& named) {
  if (!named.empty()) return named;
  return first_soundfont({std::begin(kSystemDefaults), std::end(kSystemDefaults)},
                         soundfont_dirs(std::getenv("XDG_DATA_HOME"), std::getenv("XDG_DATA_DIRS"),
                                        std::getenv("HOME")));
}

}  // namespace audio
