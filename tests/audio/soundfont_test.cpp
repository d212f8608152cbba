// Where the SoundFont is looked for, in order.
#include "platform/audio/soundfont.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

TEST(SoundFont, XdgDirectoriesInOrder) {
  using Dirs = std::vector<std::string>;
  // Each base directory yields its three subfolders before the next base is tried, the first
  // argument's ahead of the colon-separated list's.
  EXPECT_EQ(
      audio::soundfont_dirs("/data", "/a:/b", "/home/u"),
      (Dirs{"/data/soundfonts", "/data/sounds/sf2", "/data/sounds/sf3", "/a/soundfonts",
            "/a/sounds/sf2", "/a/sounds/sf3", "/b/soundfonts", "/b/sounds/sf2", "/b/sounds/sf3"}));
  // A null first argument falls back to .local/share under the home directory, and an empty list
  // to /usr/local/share, then /usr/share.
  EXPECT_EQ(audio::soundfont_dirs(nullptr, "", "/home/u"),
            (Dirs{"/home/u/.local/share/soundfonts", "/home/u/.local/share/sounds/sf2",
                  "/home/u/.local/share/sounds/sf3", "/usr/local/share/soundfonts",
                  "/usr/local/share/sounds/sf2", "/usr/local/share/sounds/sf3",
                  "/usr/share/soundfonts", "/usr/share/sounds/sf2", "/usr/share/sounds/sf3"}));
  // Relative entries are not XDG data dirs.
  EXPECT_EQ(audio::soundfont_dirs("rel", "x::/c", nullptr),
            (Dirs{"/c/soundfonts", "/c/sounds/sf2", "/c/sounds/sf3"}));
}

TEST(SoundFont, FirstFileThenFirstFontOfTheFirstDirThatHasOne) {
  namespace fs = std::filesystem;
  const fs::path root =
      fs::path(::testing::TempDir()) / ("quirvan-sf-" + std::to_string(::getpid()));
  // Fonts left by a run with the same process id would change which file comes first.
  fs::remove_all(root);
  fs::create_directories(root / "empty");
  fs::create_directories(root / "fonts");
  fs::create_directories(root / "later");
  // b.sf3 is written before a.sf2, so creation order alone does not give the expected answer;
  // 0.txt sorts ahead of both but has the wrong extension.
  for (const char* name : {"fonts/b.sf3", "fonts/a.sf2", "fonts/0.txt", "later/0.sf2"}) {
    std::ofstream(root / name) << "x";
  }
  fs::create_directories(root / "fonts" / "0.sf2");  // a directory is not a font
  const std::vector<std::string> dirs = {(root / "missing").string(), (root / "empty").string(),
                                         (root / "fonts").string(), (root / "later").string()};
  // The absent file, the missing directory and the empty one are all passed over without an error.
  EXPECT_EQ(audio::first_soundfont({(root / "none.sf2").string()}, dirs),
            (root / "fonts" / "a.sf2").string());
  // An existing file wins even though fonts precedes later in the directory list.
  EXPECT_EQ(audio::first_soundfont({(root / "later" / "0.sf2").string()}, dirs),
            (root / "later" / "0.sf2").string());
  EXPECT_EQ(audio::first_soundfont({}, {(root / "empty").string()}), "");
  // The test never creates this path, yet it comes back unchanged.
  EXPECT_EQ(audio::find_soundfont("/my/own.sf2"), "/my/own.sf2");
  fs::remove_all(root);
}

}  // namespace
