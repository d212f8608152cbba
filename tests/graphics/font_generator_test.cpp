// The font generator as the build runs it, on the package files and on
// variants of them.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/outputs.h"
#include "tests/support/process.h"

namespace {

namespace fs = std::filesystem;
using support::read_file;

// Runs the generator on `dir`; the exit status, and the tables in `out`.
int generate(const fs::path& dir, const fs::path& out) {
  fs::create_directories(out);
  const std::string command = std::string(FONT_GENERATOR) + " " + BITMAP_FONT_HEADER + " " +
                              dir.string() + " " + (out / "bitmap.cpp").string() + " " +
                              (out / "complex.cpp").string() + " 2>" + (out / "err").string();
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

fs::path scratch(const std::string& name) {
  return support::fresh_dir("font_" + name);
}

const char* const kFonts[] = {"timesr.jhf", "timesg.jhf", "mathlow.jhf", "timesi.jhf"};

// Records longer than 72 characters may be wrapped onto further lines; the
// glyphs must come out the same.
TEST(FontGenerator, WrappedRecordsGiveTheSameTables) {
  const fs::path wrapped = scratch("wrapped");
  for (const char* font : kFonts) {
    std::istringstream in(read_file(fs::path(HERSHEY_DIR) / font));
    std::ofstream out(wrapped / font, std::ios::binary);
    for (std::string line; std::getline(in, line);) {
      for (std::size_t at = 0; at < line.size(); at += 72) out << line.substr(at, 72) << '\n';
    }
  }
  const fs::path a = scratch("plain_out"), b = scratch("wrapped_out");
  ASSERT_EQ(generate(HERSHEY_DIR, a), 0) << read_file(a / "err");
  ASSERT_EQ(generate(wrapped, b), 0) << read_file(b / "err");
  EXPECT_EQ(read_file(a / "complex.cpp"), read_file(b / "complex.cpp"));
  EXPECT_EQ(read_file(a / "bitmap.cpp"), read_file(b / "bitmap.cpp"));
  for (const fs::path& dir : {wrapped, a, b}) fs::remove_all(dir);
}

TEST(FontGenerator, BadInputIsAnErrorWithAMessage) {
  struct Case {
    const char* name;
    std::string timesr;  // contents of timesr.jhf; the other files are the package's
  };
  const Case cases[] = {
      {"missing", ""},
      {"cut_short", "12345 15MWRFQHRTSHRF RRHRN\n"},
      {"too_few_glyphs", "12345  1JZ\n12345  6NVRFQM RSFQM\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path dir = scratch(c.name);
    for (const char* font : kFonts) {
      if (std::string(font) != "timesr.jhf") fs::copy(fs::path(HERSHEY_DIR) / font, dir / font);
    }
    if (!c.timesr.empty()) std::ofstream(dir / "timesr.jhf") << c.timesr;
    const fs::path out = scratch(std::string(c.name) + "_out");
    EXPECT_EQ(generate(dir, out), 1);
    EXPECT_NE(read_file(out / "err").find("font_generator: "), std::string::npos);
    fs::remove_all(dir);
    fs::remove_all(out);
  }
}

}  // namespace
