// The sample issue taken apart and built again: a reader who edits one article
// of it must get every other resource back unchanged.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "tests/support/outputs.h"
#include "tests/support/process.h"

namespace {

namespace fs = std::filesystem;

std::map<std::string, std::string> tree(const fs::path& root) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    if (e.is_regular_file())
      files[fs::relative(e.path(), root).string()] = support::read_file(e.path());
  }
  return files;
}

TEST(SampleIssueRoundTrip, ExtractBuildExtractGivesEveryByteBack) {
  const fs::path dir = support::fresh_dir("sample_round_trip");
  auto tool = [](const std::vector<std::string>& args) {
    return support::run_program(QUIRVAN_ISSUE, args);
  };
  support::Outcome r = tool({"extract", SAMPLE_ISSUE, "-o", (dir / "one").string()});
  ASSERT_EQ(r.status, 0) << r.err;
  r = tool({"build", (dir / "one/issue.toml").string(), "-o", (dir / "again.dat").string()});
  ASSERT_EQ(r.status, 0) << r.err;
  // The tool wrote the sample issue, so the whole file comes back.
  EXPECT_EQ(support::read_file(dir / "again.dat"), support::read_file(SAMPLE_ISSUE));
  r = tool({"extract", (dir / "again.dat").string(), "-o", (dir / "two").string()});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(tree(dir / "one"), tree(dir / "two"));
  if (!HasFailure()) fs::remove_all(dir);
}

}  // namespace
