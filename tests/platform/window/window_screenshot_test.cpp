/*
 * Checks how the next screenshot's file name is chosen from the names already in a directory. Each
 * parameterized case builds a directory of its own, fills it with the listed files and compares
 * the returned path with the expected one. A separate test passes a directory that does not exist
 * and still expects the first number.
 */
#include "platform/window/window_screenshot.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct NameCase {
  const char* name;
  std::vector<std::string> present;
  std::string next;
};
void PrintTo(const NameCase& c, std::ostream* os) {
  *os << c.name;
}

class ScreenshotName : public testing::TestWithParam<NameCase> {};

TEST_P(ScreenshotName, OnePastTheHighest) {
  const NameCase& c = GetParam();
  const fs::path dir = fs::path(testing::TempDir()) / ("quirvan-shots-" + std::string(c.name));
  // A run that was cut short may have left files here, and a leftover number would change the
  // highest one.
  fs::remove_all(dir);
  fs::create_directories(dir);
  for (const auto& file : c.present) std::ofstream(dir / file) << "x";
  EXPECT_EQ(pc::window::next_screenshot_path(dir), dir / c.next);
  fs::remove_all(dir);
}

// The eleven-digit number is more than 32 bits can hold and is expected to be ignored. After 9999
// the name grows to five digits, so four is only the minimum width.
INSTANTIATE_TEST_SUITE_P(
    Directories, ScreenshotName,
    testing::Values(NameCase{"Empty", {}, "quirvan-0001.png"},
                    NameCase{
                        "AfterTwo", {"quirvan-0001.png", "quirvan-0002.png"}, "quirvan-0003.png"},
                    // A deleted earlier shot is not reused: names keep the order taken.
                    NameCase{"Gap", {"quirvan-0007.png"}, "quirvan-0008.png"},
                    NameCase{"OtherNamesIgnored",
                             {"quirvan-abcd.png", "quirvan-0005.jpg", "other-0009.png",
                              "quirvan-.png", "quirvan-12345678901.png"},
                             "quirvan-0001.png"},
                    NameCase{"PastFourDigits", {"quirvan-9999.png"}, "quirvan-10000.png"}),
    [](const testing::TestParamInfo<NameCase>& p) { return std::string(p.param.name); });

TEST(ScreenshotName, MissingDirectoryStillGivesAName) {
  const fs::path dir = fs::path(testing::TempDir()) / "quirvan-shots-none";
  fs::remove_all(dir);
  EXPECT_EQ(pc::window::next_screenshot_path(dir), dir / "quirvan-0001.png");
}

}  // namespace
