// The sample issue run as a reader would: accept the disclaimer, leave the
// title, open every section in menu order, page down through it, go back,
// and leave with F10.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "authoring/issue_file.h"
#include "tests/support/viewer.h"

namespace {

namespace fs = std::filesystem;

std::size_t section_count() {
  std::ifstream in(SAMPLE_ISSUE, std::ios::binary);
  const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
  return authoring::read_issue(bytes).issue.sections.size();
}

TEST(SampleIssueRun, EverySectionOpensPagesAndReturnsThenF10Ends) {
  const std::size_t sections = section_count();
  ASSERT_GE(sections, 1u);
  const fs::path dir = support::fresh_dir("sample");
  fs::copy_file(SAMPLE_ISSUE, dir / "QUIRVAN1.DAT");

  std::string script = "key s\nticks 20\nkey space\nticks 5\n";
  for (std::size_t i = 0; i < sections; ++i) {
    script += "key enter\nticks 10\nkey pgdn\nticks 2\n";
    script += "state section" + std::to_string(i) + ".json\n";
    script += "key esc\nticks 10\nkey down\nticks 2\n";
  }
  script += "key f10\n";
  support::write_file(dir / "run.txt", script);

  const auto run = support::run_viewer({"--headless", "--script=run.txt"}, dir);
  EXPECT_EQ(run.status, 0) << run.err;

  for (std::size_t i = 0; i < sections; ++i) {
    SCOPED_TRACE("section " + std::to_string(i));
    const std::string text = support::read_file(dir / ("section" + std::to_string(i) + ".json"));
    ASSERT_FALSE(text.empty());
    const auto state = nlohmann::json::parse(text);
    const auto& vars = state.at("vars");
    EXPECT_EQ(vars.at("PosCursor").get<int>(), static_cast<int>(i));
    EXPECT_EQ(vars.at("BVentana").get<int>(), 1);
    // Every article is longer than one window, so PgDn moved on.
    EXPECT_GT(vars.at("RenglonActual").get<int>(), 0);
  }
  fs::remove_all(dir);
}

}  // namespace
