// Without a display the viewer fails its graphics start as the PC failed
// without a VGA, after one line saying why and what to use instead.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>

#include "authoring/issue_file.h"

namespace {

namespace fs = std::filesystem;

std::string read_all(const fs::path& path) {
  std::string bytes;
  if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
    char chunk[4096];
    std::size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) bytes.append(chunk, n);
    std::fclose(f);
  }
  return bytes;
}

fs::path write_fixture(const fs::path& dir) {
  authoring::Issue issue;
  issue.title.assign(static_cast<std::size_t>(authoring::kTitleWidth) * authoring::kTitleHeight, 0);
  issue.phrases = {"hola"};
  issue.sections = {{"Seccion", "texto", 0, 9}};
  const authoring::Bytes bytes = authoring::write_issue(issue);
  const fs::path path = dir / "QUIRVAN1.DAT";
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  return path;
}

struct NoDisplayCase {
  const char* name;
  const char* driver;  // SDL_VIDEODRIVER
};
void PrintTo(const NoDisplayCase& c, std::ostream* os) {
  *os << c.name;
}

class NoDisplay : public testing::TestWithParam<NoDisplayCase> {};

TEST_P(NoDisplay, OneLineThenTheSystemsOwnFailure) {
  const fs::path dir =
      fs::path(testing::TempDir()) / ("quirvan-nodisplay-" + std::string(GetParam().name));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const fs::path issue = write_fixture(dir);
  std::ofstream(dir / "answer") << "S";

  const std::string command =
      "cd '" + dir.string() +
      "' && env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=" + GetParam().driver +
      " SDL_AUDIODRIVER=dummy '" QUIRVAN_EXE "' --file='" + issue.string() +
      "' < answer > out 2> err";
  const int raw = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(raw)) << command;
  EXPECT_EQ(WEXITSTATUS(raw), 10);

  EXPECT_NE(read_all(dir / "out").find("Lo siento che, pero necesito un VGA como minimo"),
            std::string::npos);
  const std::string err = read_all(dir / "err");
  const auto line = err.find("no display");
  ASSERT_NE(line, std::string::npos) << err;
  const std::string first = err.substr(line, err.find('\n', line) - line);
  EXPECT_NE(first.find("--headless"), std::string::npos) << first;
  // The second mode's attempt does not say it again.
  EXPECT_EQ(err.find("no display", line + 1), std::string::npos) << err;
  fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(Drivers, NoDisplay,
                         testing::Values(NoDisplayCase{"NoX11Server", "x11"},
                                         NoDisplayCase{"Offscreen", "offscreen"},
                                         NoDisplayCase{"Dummy", "dummy"}),
                         [](const testing::TestParamInfo<NoDisplayCase>& p) {
                           return std::string(p.param.name);
                         });

}  // namespace
