// The options table is the one source: --help prints it, and the README and
// the man page name every option in it and none besides. The README lists the
// endings' table too.
#include <gtest/gtest.h>

#include <fstream>
#include <ostream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "platform/endings.h"
#include "platform/options.h"

namespace {

// A file that cannot be opened gives an empty string and no error, so Documented checks for
// emptiness before it compares names.
std::string read(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Every --option named in `text` (the man page writes "\-\-" for "--").
std::set<std::string> named(std::string text) {
  // The pattern matches a backslash followed by a hyphen, so "\-\-scale" becomes "--scale" and one
  // search serves both documents.
  text = std::regex_replace(text, std::regex(R"(\\-)"), "-");
  std::set<std::string> out;
  // A letter must follow the two hyphens, so a table's row of dashes does not match. The match
  // stops before "=", so "--scale=2" gives "--scale".
  const std::regex option(R"(--[a-z][a-z0-9-]*[a-z0-9])");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), option);
       it != std::sregex_iterator(); ++it) {
    out.insert(it->str());
  }
  return out;
}

// The table's names carry their leading hyphens, as the comparison with named() needs.
std::set<std::string> table_names() {
  std::set<std::string> out;
  for (const pc::OptionInfo& o : pc::option_table()) out.insert(std::string(o.name));
  return out;
}

TEST(OptionsTable, HelpPrintsEveryOptionAndTheKeys) {
  const std::string help = pc::usage_text();
  for (const pc::OptionInfo& o : pc::option_table()) {
    std::string shown = std::string(o.name);
    if (!o.value.empty()) shown += "=" + std::string(o.value);
    // The two spaces before and the one after bound the match, so a name cannot pass merely by
    // being the start of a longer one.
    EXPECT_NE(help.find("  " + shown + " "), std::string::npos) << shown;
    EXPECT_NE(help.find(std::string(o.help)), std::string::npos) << o.name;
  }
  for (const char* key : {"Keys:", "F10", "Alt+Enter", "F12", "Ctrl+0", "Ctrl+F11"})
    EXPECT_NE(help.find(key), std::string::npos) << key;
}

struct Doc {
  const char* name;
  const char* path;
  const char* section;  // where the options are told; "" for the whole file
};
void PrintTo(const Doc& d, std::ostream* os) {
  *os << d.name;
}

class Documented : public testing::TestWithParam<Doc> {};

TEST_P(Documented, NamesTheTableAndNothingElse) {
  std::string text = read(GetParam().path);
  ASSERT_FALSE(text.empty()) << GetParam().path;
  // The README also shows other programs' options (cmake's, quirvan-issue's) elsewhere.
  if (*GetParam().section != '\0') {
    const auto begin = text.find(GetParam().section);
    ASSERT_NE(begin, std::string::npos) << GetParam().section;
    // Searching from begin + 1 skips the section's own heading. If no heading follows, find
    // returns npos, the length becomes larger than what is left, and substr stops at the end of
    // the text.
    text = text.substr(begin, text.find("\n## ", begin + 1) - begin);
  }
  // Comparing whole sets catches both faults: an option the document leaves out and one the table
  // does not have.
  EXPECT_EQ(named(text), table_names());
}

INSTANTIATE_TEST_SUITE_P(Docs, Documented,
                         testing::Values(Doc{"Readme", SOURCE_DIR "/README.md", "\n## Options"},
                                         Doc{"ManPage", SOURCE_DIR "/docs/quirvan.6", ""}),
                         [](const testing::TestParamInfo<Doc>& p) {
                           return std::string(p.param.name);
                         });

TEST(EndingsTable, TheReadmeListsEveryLineBesideItsStatus) {
  const std::string readme = read(SOURCE_DIR "/README.md");
  for (const pc::EndingRow& row : pc::ending_table()) {
    SCOPED_TRACE(std::string(row.cause));
    // The cause must fill a whole table cell, so the same words in running text do not count.
    const std::size_t at = readme.find("| " + std::string(row.cause) + " |");
    ASSERT_NE(at, std::string::npos);
    // rfind gives the newline before the row, and adding 1 steps onto the row's first character.
    // On the first line of the file npos + 1 wraps to 0, which is right as well.
    const std::size_t begin = readme.rfind('\n', at) + 1;
    const std::string line = readme.substr(begin, readme.find('\n', at) - begin);
    // A row whose status is zero or less is not checked for a number.
    if (row.status > 0) {
      EXPECT_NE(line.find(std::to_string(row.status)), std::string::npos) << line;
    }
    if (!row.line.empty()) {
      EXPECT_NE(line.find("`" + std::string(row.line) + "`"), std::string::npos) << line;
    }
    if (!row.viewer_text.empty()) {
      EXPECT_NE(line.find("`" + std::string(row.viewer_text) + "`"), std::string::npos) << line;
    }
  }
  EXPECT_NE(readme.find("`" + std::string(pc::kDamagedIssueLine) + "`"), std::string::npos);
}

}  // namespace
