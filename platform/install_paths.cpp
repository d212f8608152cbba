/*
 * Locates the sample issue relative to the running program's real path, taken from /proc, and
 * returns an empty string unless a regular file is there.
 */
#include "platform/install_paths.h"

#include <filesystem>

#include "platform/files.h"

namespace pc {

std::string installed_sample_issue() {
  namespace fs = std::filesystem;
  std::error_code error;
  const fs::path program = fs::read_symlink("/proc/self/exe", error);
  if (error) return {};
  const fs::path issue =
      (program.parent_path() / QUIRVAN_BIN_TO_DATA / "quirvan" / kIssueFileName).lexically_normal();
  return fs::is_regular_file(issue, error) ? issue.string() : std::string();
}

}  // namespace pc
