// The font generator as the build runs it, on the package files and on
// variants of them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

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
  // Apart per process: several builds may run the suite at once.
  const fs::path dir =
      fs::temp_directory_path() / ("quirvan_font_" + std::to_string(getpid()) + "_" + name);
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

const char* const kFonts[] = {"timesr.jhf", "timesg.jhf", "mathlow.jhf", "timesi.jhf"};

// Records longer than 72 characters may be wrapped onto further lines; the
// glyphs must come out the same.
TEST(FontGenerator, WrappedRecordsGiveTheSameTables) {
  const fs::path wrapped = scratch("wrapped");
  for (const char* font : kFonts) {
    std::istringstream in(slurp(fs::path(HERSHEY_DIR) / font));
    std::ofstream out(wrapped / font, std::ios::binary);
    for (std::string line; std::getline(in, line);) {
      for (std::size_t at = 0; at < line.size(); at += 72) out << line.substr(at, 72) << '\n';
    }
  }
  const fs::path a = scratch("plain_out"), b = scratch("wrapped_out");
  ASSERT_EQ(generate(HERSHEY_DIR, a), 0) << slurp(a / "err");
  ASSERT_EQ(generate(wrapped, b), 0) << slurp(b / "err");
  EXPECT_EQ(slurp(a / "complex.cpp"), slurp(b / "complex.cpp"));
  EXPECT_EQ(slurp(a / "bitmap.cpp"), slurp(b / "bitmap.cpp"));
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
    EXPECT_NE(slurp(out / "err").find("font_generator: "), std::string::npos);
    fs::remove_all(dir);
    fs::remove_all(out);
  }
}

}  // namespace
