// Without a display the viewer stops before anything starts, as a usage
// error, with one line saying why and what to use instead.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>

#include "authoring/issue_file.h"
#include "tests/support/outputs.h"
#include "tests/support/process.h"
#include "tests/support/viewer.h"

namespace {

namespace fs = std::filesystem;
using support::read_file;
using support::write_file;

// One SDL video driver that must not count as a display. The name ends up in the scratch folder
// and in the test's own name, so it must be unique and keep to letters, digits and underscores;
// the driver goes unquoted into a shell command, so it must be one plain word.
struct NoDisplayCase {
  const char* name;
  const char* driver;  // SDL_VIDEODRIVER
};
void PrintTo(const NoDisplayCase& c, std::ostream* os) {
  *os << c.name;
}

class NoDisplay : public testing::TestWithParam<NoDisplayCase> {};

TEST_P(NoDisplay, IsAUsageErrorBeforeTheDisclaimer) {
  const fs::path dir = support::fresh_dir(std::string("nodisplay_") + GetParam().name);
  const fs::path issue =
      support::write_issue_file(dir, authoring::write_issue(support::fixture_issue()));
  write_file(dir / "answer", "S");

  // Both display variables are unset so that x11 cannot reach the desktop the tests run on.
  // LANGUAGE=en fixes the wording searched for below, and the cd comes first because answer, out
  // and err are relative names.
  const std::string command =
      "cd '" + dir.string() +
      "' && env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=" + GetParam().driver +
      " SDL_AUDIODRIVER=dummy LANGUAGE=en XDG_CONFIG_HOME='" + (dir / "config").string() +
      "' XDG_STATE_HOME='" + (dir / "state").string() + "' '" +
      std::string(support::viewer_binary()) + "' --file='" + issue.string() +
      "' < answer > out 2> err";
  const int raw = std::system(command.c_str());
  // system() returns a wait status, and WEXITSTATUS means something only once WIFEXITED holds.
  ASSERT_TRUE(WIFEXITED(raw)) << command;
  EXPECT_EQ(WEXITSTATUS(raw), 2);

  EXPECT_EQ(read_file(dir / "out"), "");  // not even the disclaimer
  const std::string err = read_file(dir / "err");
  const auto line = err.find("no display");
  ASSERT_NE(line, std::string::npos) << err;
  // Without a newline the length is still huge, and substr cuts it at the end of the text.
  const std::string first = err.substr(line, err.find('\n', line) - line);
  EXPECT_NE(first.find("--headless"), std::string::npos) << first;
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
