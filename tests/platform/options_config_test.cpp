// The config file takes the long options' names; the command line wins.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "platform/options.h"

namespace {

namespace fs = std::filesystem;

// Writes `text` to a file named after the case ("good" gives quirvan_good.toml) and returns its
// path. The stream is a temporary, so it is flushed and closed at the end of its statement, before
// the caller reads the file. Two cases with the same name would share one file.
std::string write_config(const std::string& name, const std::string& text) {
  const fs::path path = fs::path(testing::TempDir()) / ("quirvan_" + name + ".toml");
  std::ofstream(path) << text;
  return path.string();
}

// Runs the parser on an argv laid out as main would get it, with the program's word first. `base`
// holds the values that stand wherever `args` does not set something else.
pc::ParsedOptions parse(const std::vector<std::string>& args, const pc::Options& base) {
  // The parsed options point into the words: they live as long as the test.
  static std::vector<std::unique_ptr<std::vector<std::string>>> kept;
  // Each call gets a word list of its own. Behind a unique_ptr the list stays put when `kept`
  // grows, so both the reference below and the pointers held by earlier results remain good.
  kept.push_back(std::make_unique<std::vector<std::string>>());
  std::vector<std::string>& words = *kept.back();
  words.push_back("quirvan");
  for (const auto& a : args) words.push_back(a);
  std::vector<char*> argv;
  // Pointers are taken only once every word is in. A later push_back could reallocate the vector
  // and move the strings, and a short string carries its characters inside itself, so its pointer
  // would dangle.
  for (auto& w : words) argv.push_back(w.data());
  return pc::parse_options(static_cast<int>(argv.size()), argv.data(), base);
}

TEST(ConfigFile, SetsTheDefaultsTheCommandLineOverrides) {
  const std::string path = write_config("good",
                                        "scaling = \"fit\"\n"
                                        "reduced-flashing = true\n"
                                        "volume = 70\n"
                                        "scale = 2\n"
                                        "console = \"window\"\n");
  pc::Options o = pc::default_options();
  // `o` goes in holding the defaults and comes out with the file's settings laid over them; an
  // empty string means no error.
  ASSERT_EQ(pc::read_config_file(path, o), "");
  EXPECT_EQ(o.scaling, pc::Scaling::fit);
  EXPECT_TRUE(o.reduced_flashing);
  EXPECT_EQ(o.volume, 70);
  EXPECT_EQ(o.scale, 2);
  EXPECT_EQ(o.console, pc::ConsoleChoice::window);

  // Passing `o` as the base is what ranks the two sources: volume goes from 70 in the file to 20,
  // while reduced_flashing, which no argument mentions, stays true.
  const auto parsed = parse({"--volume=20", "--scaling=integer", "M"}, o);
  ASSERT_EQ(parsed.error, "");
  EXPECT_EQ(parsed.options.volume, 20);
  EXPECT_EQ(parsed.options.scaling, pc::Scaling::integer);
  EXPECT_TRUE(parsed.options.reduced_flashing);  // kept from the file
  // `rest` keeps the program's word at index 0, so the first plain word is at index 1.
  ASSERT_EQ(parsed.options.rest.size(), 2u);
  EXPECT_STREQ(parsed.options.rest[1], "M");
}

TEST(ConfigFile, AMissingFileIsNoError) {
  pc::Options o = pc::default_options();
  EXPECT_EQ(pc::read_config_file((fs::path(testing::TempDir()) / "none.toml").string(), o), "");
  // An empty path counts as having no file, just like a path where nothing exists.
  EXPECT_EQ(pc::read_config_file("", o), "");
}

// A folder where the file should be is a mistake to name, not a file to skip.
TEST(ConfigFile, AFolderInItsPlaceIsAnError) {
  const fs::path folder = fs::path(testing::TempDir()) / "quirvan_config_folder.toml";
  fs::create_directories(folder);
  pc::Options o = pc::default_options();
  const std::string error = pc::read_config_file(folder.string(), o);
  EXPECT_NE(error.find(folder.string() + ": is a folder, not a file"), std::string::npos) << error;
  // fs::remove deletes a folder only when it is empty, which this one still is because the read
  // put nothing in it.
  fs::remove(folder);
}

// One config file that must be refused. `name` serves both as part of the file name and as the
// test's suffix, so it must be unique and hold only letters, digits and underscores, as GoogleTest
// demands.
struct BadConfig {
  const char* name;
  const char* text;
  const char* says;  // within the one line of error
};
// GoogleTest finds this by argument-dependent lookup and then shows a case by its name instead of
// dumping the bytes of its pointers.
void PrintTo(const BadConfig& c, std::ostream* os) {
  *os << c.name;
}

class ConfigErrors : public testing::TestWithParam<BadConfig> {};

// The message must hold the path and the expected phrase, and must fit on one line even though the
// config text itself ends in a newline.
TEST_P(ConfigErrors, NameTheFileAndTheSetting) {
  const std::string path = write_config(GetParam().name, GetParam().text);
  pc::Options o = pc::default_options();
  const std::string error = pc::read_config_file(path, o);
  EXPECT_NE(error.find(path), std::string::npos) << error;
  EXPECT_NE(error.find(GetParam().says), std::string::npos) << error;
  EXPECT_EQ(error.find('\n'), std::string::npos) << error;
}

// The file, the line and the key, then what is wrong in words.
INSTANTIATE_TEST_SUITE_P(
    Files, ConfigErrors,
    testing::Values(
        BadConfig{"unknown", "frobnicate = 1\n", ":1: frobnicate: not a setting"},
        BadConfig{"misspelt", "# mine\nscailng = \"fit\"\n",
                  ":2: scailng: not a setting; did you mean scaling?"},
        BadConfig{"misspelt_flag", "reduced-flasing = true\n", "did you mean reduced-flashing?"},
        BadConfig{"run_only", "headless = true\n",
                  "headless: not a setting of the file, only of the command line"},
        BadConfig{"bad_value", "scaling = \"huge\"\n",
                  "scaling: bad value \"huge\": it takes \"integer\" or \"fit\""},
        BadConfig{"out_of_range", "volume = 101\n",
                  "volume: bad value 101: it takes a whole number from 0 to 100"},
        BadConfig{"fraction", "scale = 2.5\n", "scale: needs a whole number from 1 to 16, not 2.5"},
        BadConfig{"number_as_text", "volume = \"70\"\n", "volume: needs a whole number"},
        BadConfig{"wrong_type", "fullscreen = [1]\n", "fullscreen: needs true or false, not ["},
        BadConfig{"flag_as_text", "fullscreen = \"yes\"\n",
                  "fullscreen: needs true or false, not \"yes\""},
        BadConfig{"name_as_number", "soundfont = 3\n", "soundfont: needs a file name in quotes"},
        BadConfig{"syntax", "scale = = 2\n", ":1:"}),
    [](const testing::TestParamInfo<BadConfig>& p) { return std::string(p.param.name); });

TEST(CommandLine, NewOptionsAndTheirErrors) {
  struct Case {
    const char* arg;
    // True when the parser must accept the argument, which is judged by its error being empty.
    bool good;
  };
  // The volume cases sit on both sides of each limit: 0 and 100 pass, -1 and 101 fail. A flag
  // passes alone but fails with a value, even 1, and a choice fails when its value is empty.
  const Case cases[] = {
      {"--console=window", true},   {"--console=terminal", true},    {"--console=both", false},
      {"--scaling=fit", true},      {"--scaling=", false},           {"--volume=0", true},
      {"--volume=100", true},       {"--volume=101", false},         {"--volume=-1", false},
      {"--reduced-flashing", true}, {"--reduced-flashing=1", false}, {"-h", true},
  };
  for (const Case& c : cases) {
    const auto parsed = parse({c.arg}, pc::default_options());
    EXPECT_EQ(parsed.error.empty(), c.good) << c.arg << ": " << parsed.error;
  }
  EXPECT_TRUE(parse({"-h"}, pc::default_options()).options.help);
}

// A desktop hands its file as a word of its own after --file, and leaves
// --file alone when it opens none.
TEST(CommandLine, AValueMayBeTheNextWord) {
  // --file takes only the word right after it, so "D" stays a plain word and `rest` holds the
  // program's word and "D".
  const auto file = parse({"--file", "/issues/QUIRVAN2.DAT", "D"}, pc::default_options());
  ASSERT_EQ(file.error, "");
  EXPECT_EQ(file.options.file, "/issues/QUIRVAN2.DAT");
  ASSERT_EQ(file.options.rest.size(), 2u);
  EXPECT_STREQ(file.options.rest[1], "D");
  // With --file as the last word there is nothing to take; this is accepted and the file name
  // stays empty. The flag before it must still count.
  const auto none = parse({"--reduced-flashing", "--file"}, pc::default_options());
  ASSERT_EQ(none.error, "");
  EXPECT_EQ(none.options.file, "");
  EXPECT_TRUE(none.options.reduced_flashing);
  // "50" is used up as the volume, and parsing then goes on with --headless as an option of its
  // own.
  const auto volume = parse({"--volume", "50", "--headless"}, pc::default_options());
  ASSERT_EQ(volume.error, "");
  EXPECT_EQ(volume.options.volume, 50);
  EXPECT_TRUE(volume.options.headless);
  // An option is never taken for a value.
  EXPECT_NE(parse({"--script", "--headless"}, pc::default_options()).error, "");
}

TEST(CommandLine, MistakesSayWhatTheOptionTakes) {
  struct Case {
    const char* arg;
    const char* says;
  };
  const Case cases[] = {
      {"--scailng=fit", "quirvan: unknown option --scailng; did you mean --scaling? (see --help)"},
      {"--frobnicate", "quirvan: unknown option --frobnicate (see --help)"},
      {"--scale=2.5", "quirvan: bad value in --scale=2.5: it takes a whole number from 1 to 16"},
      {"--console=both", "quirvan: bad value in --console=both: it takes window or terminal"},
      {"--fullscreen=yes", "quirvan: bad value in --fullscreen=yes: it takes no value"},
  };
  for (const Case& c : cases) {
    const auto parsed = parse({c.arg}, pc::default_options());
    // Only the start is compared, so a message may carry more text after the part given here.
    EXPECT_TRUE(parsed.error.starts_with(c.says)) << parsed.error;
  }
}

}  // namespace
