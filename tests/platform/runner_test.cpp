// The headless runner and the executable's ways in and out, run as a user would.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "tests/support/viewer.h"
#include "tests/support/x_server.h"

namespace {

namespace fs = std::filesystem;
using support::fixture_dir;
using support::read_file;
using support::run_viewer;
using support::write_file;

// Through the disclaimer to the menu, then a section and back.
constexpr const char* kTour =
    "key s\n"
    "ticks 3\n"
    "key enter\n"  // leaves the title for the menu
    "ticks 5\n"
    "state menu.json\n"
    "shot menu.png\n"
    "key enter\n"
    "ticks 4\n"
    "shot article.png\n"
    "key esc\n"
    "ticks 2\n"
    "state back.json\n";

// Plays the tour twice in one folder and compares six outputs byte for byte. The second run writes
// to the same names as the first, so the first run's contents are kept in memory in `first` and
// not read again from disk.
TEST(Runner, TwoIdenticalRunsWriteIdenticalBytes) {
  const fs::path dir = fixture_dir("determinism");
  write_file(dir / "tour.txt", kTour);
  std::string first[6];
  for (int run = 0; run < 2; ++run) {
    // Both runs must get the same arguments, the --bios-ticks value included: a difference here
    // would make the comparison below meaningless.
    const auto r = run_viewer({"--headless", "--script=tour.txt", "--trace=trace.txt",
                               "--audio-out=out.wav", "--bios-ticks=4660"},
                              dir);
    ASSERT_EQ(r.status, 0) << r.err;
    // The order matters: slots 0 and 1 are the two pictures that the check after the loop sets
    // against each other.
    const std::string files[6] = {read_file(dir / "menu.png"),  read_file(dir / "article.png"),
                                  read_file(dir / "menu.json"), read_file(dir / "trace.txt"),
                                  read_file(dir / "back.json"), read_file(dir / "out.wav")};
    for (int i = 0; i < 6; ++i) {
      // Two empty files would compare equal, so each file must have content before its equality
      // means anything.
      EXPECT_FALSE(files[i].empty()) << i;
      if (run == 0)
        first[i] = files[i];
      else
        EXPECT_EQ(files[i], first[i]) << i;
    }
  }
  EXPECT_NE(first[0], first[1]);  // the article is not the menu
  // The 13 characters cover the whole expected text. The script's first key is s, whose ASCII code
  // is 73 in hexadecimal, and it is sent before a tick has passed.
  EXPECT_EQ(read_file(dir / "trace.txt").substr(0, 13), "tick=0 key=73");
}

// Takes two state dumps ten ticks apart in one run. The first is checked for its shape and ranges,
// and the second only against the first, so the test does not depend on the absolute tick at which
// the menu appears.
TEST(Runner, StateHasTheMachineAndTicksMoveTheClock) {
  const fs::path dir = fixture_dir("state");
  write_file(dir / "s.txt",
             "key s\nticks 3\nkey enter\nticks 2\nstate a.json\nticks 10\nstate b.json\n");
  const auto r = run_viewer({"--headless", "--script=s.txt"}, dir);
  ASSERT_EQ(r.status, 0) << r.err;
  const auto a = support::read_state(dir / "a.json");
  const auto b = support::read_state(dir / "b.json");
  EXPECT_EQ(a["mode"], "256");
  EXPECT_EQ(a["visual_page"], 0);
  // The size is unsigned in the JSON library, hence the u. A wrong size stops the test here,
  // before the loop looks at the entries.
  ASSERT_EQ(a["dac"].size(), 256u);
  for (const auto& entry : a["dac"]) {
    ASSERT_EQ(entry.size(), 3u);
    // A VGA palette register holds six bits for each of red, green and blue, so 63 is the largest
    // value a component can have.
    for (const auto& v : entry) EXPECT_LE(v.get<int>(), 63);
  }
  EXPECT_EQ(a["tick_handler_installed"], true);
  EXPECT_TRUE(a["vars"].is_object());
  // Only the difference is fixed: the script puts `ticks 10` between the two dumps, with no key in
  // between.
  EXPECT_EQ(b["tick"].get<int>() - a["tick"].get<int>(), 10);
  EXPECT_NE(a["dac"], b["dac"]);  // the colour ring turned on the ticks
}

// The script holds a single key, so the viewer soon asks for one that is not there. That counts as
// a normal end: status 0, with the exit recorded in the trace as well.
TEST(Runner, EndsWithStatusZeroAtTheFirstKeyWaitAfterTheScript) {
  const fs::path dir = fixture_dir("used_up");
  write_file(dir / "s.txt", "key s\n");
  const auto r = run_viewer({"--headless", "--script=s.txt", "--trace=t.txt"}, dir);
  EXPECT_EQ(r.status, 0) << r.err;
  const std::string trace = read_file(dir / "t.txt");
  // The leading space and the line end are part of the search, so a longer number that merely
  // begins with 0 would not match.
  EXPECT_NE(trace.find(" exit=0\n"), std::string::npos) << trace;
}

// Each case must end with status 2, with its message at the very start of standard error and
// nothing on standard output. The cases cover a fault inside the script, a script that cannot be
// read, unknown or malformed options, an option that needs another one, and an output path that
// cannot be created.
TEST(Runner, UsageErrorsStopBeforeTheViewerStarts) {
  const fs::path dir = fixture_dir("usage");
  write_file(dir / "bad.txt", "key s\n\nticks many\n");
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const Case cases[] = {
      {{"--headless", "--script=bad.txt"}, "quirvan: bad.txt:3: bad tick count 'many'\n"},
      {{"--headless", "--script=none.txt"}, "quirvan: none.txt: cannot read the script"},
      {{"--bogus"}, "quirvan: unknown option --bogus (see --help)\n"},
      {{"--heap=lots"},
       "quirvan: bad value in --heap=lots: it takes a whole number of bytes (see --help)\n"},
      {{"--script=bad.txt"}, "quirvan: --script needs --headless"},
      {{"--headless", "--audio-out=no/such/a.wav"}, "quirvan: cannot write no/such/a.wav"},
  };
  for (const Case& c : cases) {
    const auto r = run_viewer(c.args, dir);
    EXPECT_EQ(r.status, 2) << c.message;
    // Some messages in the table stop short of the full text, so only that many characters are
    // compared. Entries ending in a line end also fix where the first line stops.
    EXPECT_EQ(r.err.substr(0, c.message.size()), c.message);
    EXPECT_EQ(r.out, "");  // no disclaimer: the viewer never ran
  }
}

// The port's messages in the reader's language, the viewer's own texts as they were.
TEST(Runner, SpeaksTheReadersLanguage) {
  const fs::path dir = fixture_dir("language");
  // LANGUAGE takes effect only with a locale other than plain C: here C.UTF-8 with es gives
  // Spanish, while the check with LC_ALL=C and the same LANGUAGE stays in English.
  const std::vector<std::string> spanish = {"LC_ALL=C.UTF-8", "LANGUAGE=es"};
  // Calls run_program directly because these runs need their own environment variables, which the
  // run_viewer calls in these tests do not pass.
  auto run = [&](const std::vector<std::string>& args, const std::vector<std::string>& env) {
    return support::run_program(support::viewer_binary(), args, dir, "/dev/null", {}, env);
  };
  EXPECT_EQ(run({"--bogus"}, spanish).err, "quirvan: opción desconocida --bogus (ver --help)\n");
  EXPECT_EQ(run({"--bogus"}, {"LC_ALL=C", "LANGUAGE=es"}).err,
            "quirvan: unknown option --bogus (see --help)\n");
  write_file(dir / "bad.txt", "ticks many\n");
  EXPECT_EQ(run({"--headless", "--script=bad.txt"}, spanish).err,
            "quirvan: bad.txt:1: cantidad de ticks incorrecta 'many'\n");
  const auto help = run({"--help"}, spanish);
  // rfind with position 0 can match only at the start of the text, so this is a prefix test: the
  // usage line has to come first.
  EXPECT_EQ(help.out.rfind("uso: quirvan [opciones] [D] [M] [B]\n", 0), 0u) << help.out;
  EXPECT_NE(help.out.find("  --headless              sin ventana"), std::string::npos) << help.out;
  EXPECT_NE(help.out.find("\nTeclas:\n"), std::string::npos) << help.out;
  // The disclaimer is the viewer's, in Spanish in every language.
  const auto english = run({"--headless"}, {});
  // The same command as the English run, differing only in its environment, so a difference in
  // output could come only from the language settings.
  const auto run_es = run({"--headless"}, spanish);
  EXPECT_EQ(run_es.out, english.out);
  // Without this, two runs that printed nothing would pass the comparison above.
  EXPECT_FALSE(english.out.empty());
}

// A run whose audio file could not be written in full has not done what it was asked.
TEST(Runner, AnIncompleteAudioFileFailsTheRun) {
  const fs::path dir = fixture_dir("full");
  write_file(dir / "s.txt", "key s\nticks 40\n");
  // /dev/full can be opened but refuses each write for lack of space. The failure therefore comes
  // while the sound is being written, and the status is 1, not the 2 given for a path that cannot
  // be opened.
  const auto r = run_viewer({"--headless", "--script=s.txt", "--audio-out=/dev/full"}, dir);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("quirvan: writing /dev/full failed"), std::string::npos) << r.err;
}

// Checks that the two options print to standard output and succeed. Only a few fixed pieces of the
// help are looked for, so its wording can change freely around them.
TEST(Runner, HelpAndVersion) {
  const fs::path dir = fixture_dir("help");
  const auto help = run_viewer({"--help"}, dir);
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("--headless"), std::string::npos);
  EXPECT_NE(help.out.find("--fail-graphics=256|all"), std::string::npos);
  const auto version = run_viewer({"--version"}, dir);
  EXPECT_EQ(version.status, 0);
  // Eight characters are the program's name and the space after it; the version itself is left
  // open so that a new one does not break the test.
  EXPECT_EQ(version.out.substr(0, 8), "quirvan ");
}

// Shows each option's effect through the exit status and the end of standard output. The case
// without options is the counterpart of the first one: same folder, same script, but no way to the
// moved issue.
TEST(Runner, PlatformOptionsReachTheViewer) {
  const fs::path dir = fixture_dir("options");
  write_file(dir / "s.txt", "key s\nticks 2\n");
  fs::create_directories(dir / "elsewhere");
  // With the issue gone from its usual name, a run can succeed only if --file is really followed.
  fs::rename(dir / "QUIRVAN1.DAT", dir / "elsewhere" / "issue.dat");
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string tail;  // how standard output ends
  };
  const Case cases[] = {
      {{"--file=elsewhere/issue.dat"}, 0, ""},
      {{}, 1, "ERROR:No encuentro QUIRVAN.DAT, ponete las pilas che!\n"},
      {{"--file=elsewhere/issue.dat", "--fail-graphics=all"},
       10,
       "Lo siento che, pero necesito un VGA como minimo"},
      {{"--file=elsewhere/issue.dat", "--heap=300000"}, 3, ""},
  };
  for (const Case& c : cases) {
    // Every case shares these two arguments; its own are appended after them.
    std::vector<std::string> args = {"--headless", "--script=s.txt"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const auto r = run_viewer(args, dir);
    // The empty check is needed because back() on an empty vector is undefined, and one case has
    // no arguments.
    EXPECT_EQ(r.status, c.status) << (c.args.empty() ? "" : c.args.back()) << r.err;
    // Sizes are unsigned, so output shorter than the tail would wrap the subtraction below. An
    // empty tail passes with whatever was printed, which leaves only the status checked for that
    // case.
    ASSERT_GE(r.out.size(), c.tail.size());
    EXPECT_EQ(r.out.substr(r.out.size() - c.tail.size()), c.tail);
  }
}

// Refusing only the 256-colour mode must not end the run: it still exits with 0 and its state
// reports mode 16. Refusing all modes, tested above, ends with status 10 instead.
TEST(Runner, WithoutThe256ColourModeTheViewerRunsIn16Colours) {
  const fs::path dir = fixture_dir("sixteen");
  write_file(dir / "s.txt", "key s\nticks 3\nkey enter\nticks 2\nstate s.json\n");
  const auto r = run_viewer({"--headless", "--script=s.txt", "--fail-graphics=256"}, dir);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(support::read_state(dir / "s.json")["mode"], "16");
}

// Without --headless the viewer needs a display, so the test brings its own X server. Standard
// input is /dev/null, where the first read already meets the end of the file; the viewer must say
// so and stop with status 1.
TEST(Runner, EndOfInputAtTheDisclaimerIsAClearError) {
  // Declared before the run and kept to the end of the test, so that the display lasts as long as
  // the viewer needs it.
  const support::XServer x;
  ASSERT_TRUE(x.running()) << x.error();
  const fs::path dir = fixture_dir("eof");
  const auto r = run_viewer({"--console=terminal"}, dir, "/dev/null", x.display());
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("quirvan: end of input while waiting for a key\n"), std::string::npos)
      << r.err;
}

TEST(Runner, APipeIsReadByteByByte) {
  const fs::path dir = fixture_dir("pipe");
  // A single character with no line end: the answer has to be taken without waiting for a whole
  // line.
  write_file(dir / "keys.txt", "n");
  const support::XServer x;
  ASSERT_TRUE(x.running()) << x.error();
  const auto r = run_viewer({"--console=terminal"}, dir, (dir / "keys.txt").string(), x.display());
  EXPECT_EQ(r.status, 1);
  // Eleven is the length of the expected text, so this checks how the output ends and leaves the
  // disclaimer before it unexamined.
  EXPECT_EQ(r.out.substr(r.out.size() - 11), "CARETA!!!!!");
}

// Mistakes on the command line are told before anything starts: no disclaimer.
TEST(Runner, CommandLineMistakesAreUsageErrorsBeforeTheDisclaimer) {
  // Unlike the earlier usage test, this one compares the whole of standard error, so an extra line
  // would fail it. The missing file is tried with and without --headless, and both must give the
  // same message.
  const fs::path dir = fixture_dir("usage");
  fs::create_directories(dir / "folder");
  struct Case {
    std::vector<std::string> args;
    std::string says;
  };
  const Case cases[] = {
      {{"--file=missing.dat"}, "quirvan: --file: no such file: missing.dat\n"},
      {{"--file=folder"}, "quirvan: --file: folder is a folder, not a file\n"},
      {{"--soundfont=none.sf2"}, "quirvan: --soundfont: no such file: none.sf2\n"},
      {{"--headless", "--file=missing.dat"}, "quirvan: --file: no such file: missing.dat\n"},
  };
  for (const Case& c : cases) {
    const auto r = run_viewer(c.args, dir);
    EXPECT_EQ(r.status, 2) << c.args[0];
    EXPECT_EQ(r.out, "") << c.args[0];
    EXPECT_EQ(r.err, c.says) << c.args[0];
  }
}

// Anything but a regular file is refused before it is opened for reading: a
// named pipe would wait for a writer for ever. Each run has a deadline, so that
// a viewer that waits fails the test instead of holding it.
TEST(Runner, WhatIsNotARegularFileIsSaidForWhatItIs) {
  const fs::path dir = fixture_dir("not_a_file");
  // Nothing in the test opens the pipe for writing, so a viewer that opened it for reading in the
  // usual blocking way would hang.
  ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0600), 0);
  // The links point at each other, so resolving either one goes round until the system gives up.
  // The first is made before its target exists, which is allowed for a symbolic link.
  fs::create_symlink("loop_b", dir / "loop_a");
  fs::create_symlink("loop_a", dir / "loop_b");
  struct Case {
    std::string arg;
    std::string says;
  };
  const Case cases[] = {
      {"--file=pipe", "quirvan: --file: pipe is a named pipe, not a file\n"},
      {"--soundfont=pipe", "quirvan: --soundfont: pipe is a named pipe, not a file\n"},
      {"--file=/dev/zero", "quirvan: --file: /dev/zero is a device, not a file\n"},
      {"--file=loop_a", "quirvan: --file: cannot read loop_a: Too many levels of symbolic links\n"},
  };
  for (const Case& c : cases) {
    // timeout kills the viewer after 30 seconds; the status is then not 2, so a hang shows up as
    // an ordinary failed check.
    const auto r = support::run_program(
        "/usr/bin/timeout", {"-s", "KILL", "30", support::viewer_binary(), "--headless", c.arg},
        dir);
    EXPECT_EQ(r.status, 2) << c.arg;
    EXPECT_EQ(r.out, "") << c.arg;
    EXPECT_EQ(r.err, c.says) << c.arg;
  }
}

// The issue's own name opens only a regular file, as DOS opened only files:
// a pipe or a folder of that name is not found.
TEST(Runner, AnIssueNameThatIsNoFileIsNotFound) {
  for (const char* kind : {"pipe", "folder"}) {
    // An empty folder is used here, not the fixture with an issue in it, because the pipe or
    // folder has to take the name QUIRVAN1.DAT itself.
    const fs::path dir = support::fresh_dir(std::string("issue_name_") + kind);
    if (std::string(kind) == "pipe") {
      ASSERT_EQ(mkfifo((dir / "QUIRVAN1.DAT").c_str(), 0600), 0);
    } else {
      fs::create_directories(dir / "QUIRVAN1.DAT");
    }
    write_file(dir / "keys.txt", "key s\n");
    // The deadline matters for the pipe case, where opening the issue for reading could block.
    const auto r = support::run_program(
        "/usr/bin/timeout",
        {"-s", "KILL", "30", support::viewer_binary(), "--headless", "--script=keys.txt"}, dir);
    EXPECT_EQ(r.status, 1) << kind << r.err;
    // The two streams say different things: standard output has the viewer's own not-found text,
    // and standard error has the reason, which depends on the kind of thing found.
    EXPECT_NE(r.out.find("ERROR:No encuentro QUIRVAN.DAT"), std::string::npos) << kind << r.out;
    EXPECT_NE(r.err.find(std::string(kind) == "pipe" ? "it is a named pipe, a device or a socket"
                                                     : "it is a folder, not a file"),
              std::string::npos)
        << kind << r.err;
  }
}

// Compares -h with --help in full, then looks for a few pieces in one of them, which by the
// equality stand for both.
TEST(Runner, ShortHelpIsHelpAndListsTheKeys) {
  const fs::path dir = fixture_dir("help");
  const auto h = run_viewer({"-h"}, dir);
  const auto help = run_viewer({"--help"}, dir);
  EXPECT_EQ(h.status, 0);
  EXPECT_EQ(h.out, help.out);
  EXPECT_NE(h.out.find("--reduced-flashing"), std::string::npos);
  EXPECT_NE(h.out.find("Keys:"), std::string::npos);
  EXPECT_NE(h.out.find("F10"), std::string::npos);
}

}  // namespace
