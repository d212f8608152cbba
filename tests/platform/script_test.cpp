/*
 * Tests the two readers of text that steer a run: the parser for headless scripts and the parser
 * for command-line options. Script tests go from single key names to whole scripts, and then to
 * faults, whose messages carry the file name and line. Option tests check that the port's own
 * options are taken out of the arguments while the viewer's switches stay in order. Both parsers
 * return their result together with an error text, which is empty on success, so the tests look at
 * the error before trusting the rest.
 */
#include "platform/headless/script.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/options.h"

namespace {

using pc::headless::Command;
using Bytes = std::vector<std::uint8_t>;

// A key's name in a script and the bytes it stands for; no bytes means that the name is not a key.
struct KeyCase {
  const char* name;
  Bytes bytes;
};

// Keys without a character give 0 and then their scan code, so f10 is 0, 44h. Single letters keep
// their case, while F10 and f10 are the same key. Hexadecimal takes one or two digits: 0x7 passes
// and 0x123 does not. A letter outside ASCII gives its code page 437 byte, as ñ gives A4h, and the
// euro sign, which that page lacks, gives nothing. The overlong pair C1 81 would decode to A if it
// were not refused.
TEST(ScriptKeys, NamesAndTheirBytes) {
  const KeyCase cases[] = {
      {"s", {'s'}},
      {"S", {'S'}},
      {">", {'>'}},
      {"enter", {13}},
      {"esc", {27}},
      {"space", {32}},
      {"tab", {9}},
      {"backspace", {8}},
      {"up", {0, 0x48}},
      {"down", {0, 0x50}},
      {"left", {0, 0x4B}},
      {"right", {0, 0x4D}},
      {"pgup", {0, 0x49}},
      {"pgdn", {0, 0x51}},
      {"home", {0, 0x47}},
      {"end", {0, 0x4F}},
      {"ins", {0, 0x52}},
      {"del", {0, 0x53}},
      {"f1", {0, 0x3B}},
      {"f10", {0, 0x44}},
      {"F10", {0, 0x44}},
      {"f11", {0, 0x85}},
      {"f12", {0, 0x86}},
      {"0x00", {0}},
      {"0xA4", {0xA4}},
      {"0x7", {7}},
      {"ñ", {0xA4}},
      {"f", {'f'}},
      {"0xZZ", {}},
      {"0x123", {}},
      {"f13", {}},
      {"f0", {}},
      {"ab", {}},
      {"€", {}},
      // Malformed UTF-8 names no key: overlong, surrogate, cut short.
      {"\xC1\x81", {}},
      {"\xED\xA0\x80", {}},
      {"\xC3", {}},
  };
  for (const KeyCase& c : cases) EXPECT_EQ(pc::headless::key_bytes(c.name), c.bytes) << c.name;
}

TEST(Script, CommandsInOrderWithComments) {
  const auto parsed = pc::headless::parse_script(
      "# disclaimer\n"
      "key s\n"
      "\n"
      "  ticks 40   # plasma\r\n"
      "key enter f10 0x41\n"
      "shot out/menu.png\n"
      "state s.json\n"
      "ticks 0\n",
      "t.txt");
  ASSERT_EQ(parsed.error, "");
  const auto& c = parsed.script.commands;
  ASSERT_EQ(c.size(), 6u);
  EXPECT_EQ(c[0].kind, Command::Kind::key);
  EXPECT_EQ(c[0].bytes, Bytes{'s'});
  EXPECT_EQ(c[0].line, 2);
  EXPECT_EQ(c[1].kind, Command::Kind::ticks);
  EXPECT_EQ(c[1].count, 40u);
  // One key command can name several keys, whose bytes are joined in order: 13 for enter, 0 and
  // 44h for f10, then 41h.
  EXPECT_EQ(c[2].bytes, (Bytes{13, 0, 0x44, 0x41}));
  EXPECT_EQ(c[3].kind, Command::Kind::shot);
  EXPECT_EQ(c[3].path, "out/menu.png");
  EXPECT_EQ(c[4].kind, Command::Kind::state);
  EXPECT_EQ(c[4].path, "s.json");
  EXPECT_EQ(c[5].count, 0u);
}

TEST(Script, FaultsNameTheFileAndLine) {
  struct Case {
    const char* text;
    const char* error;
  };
  const Case cases[] = {
      {"key\n", "s.txt:1: key needs at least one key"},
      {"key s\nkey nope\n", "s.txt:2: unknown key 'nope'"},
      {"ticks\n", "s.txt:1: ticks needs one count"},
      {"ticks 1 2\n", "s.txt:1: ticks needs one count"},
      {"ticks -3\n", "s.txt:1: bad tick count '-3'"},
      {"ticks 9x\n", "s.txt:1: bad tick count '9x'"},
      {"# ok\nshot\n", "s.txt:2: shot needs one file name"},
      {"state a b\n", "s.txt:1: state needs one file name"},
      {"\n\n\nwait 3\n", "s.txt:4: unknown command 'wait'"},
      {"Key s\n", "s.txt:1: unknown command 'Key'"},
  };
  for (const Case& c : cases) {
    const auto parsed = pc::headless::parse_script(c.text, "s.txt");
    EXPECT_EQ(parsed.error, c.error) << c.text;
    // A fault discards the whole script, including good lines before it, such as `key s` in the
    // second case.
    EXPECT_TRUE(parsed.script.commands.empty());
  }
}

TEST(Script, MissingFileIsAnError) {
  const auto parsed = pc::headless::load_script("/nonexistent/quirvan.script");
  EXPECT_NE(parsed.error.find("/nonexistent/quirvan.script: cannot read the script"),
            std::string::npos);
}

// Builds an argv for the parser. The pointers lead into the strings of `storage`, so that vector
// must outlive the result and must not be changed meanwhile. No null pointer is added at the end;
// the count goes separately.
std::vector<char*> args(std::vector<std::string>& storage) {
  std::vector<char*> out;
  for (auto& s : storage) out.push_back(s.data());
  return out;
}

TEST(Options, PlatformOptionsAreTakenOutTheSwitchesStay) {
  std::vector<std::string> words = {"quirvan",
                                    "--headless",
                                    "d",
                                    "--script=a.txt",
                                    "--heap=1000",
                                    "--bios-ticks=1573039",
                                    "M",
                                    "--fail-graphics=256",
                                    "--file=x/QUIRVAN1.DAT",
                                    "--scale=3",
                                    "/b"};
  auto argv = args(words);
  const auto parsed = pc::parse_options(static_cast<int>(argv.size()), argv.data());
  ASSERT_EQ(parsed.error, "");
  const pc::Options& o = parsed.options;
  EXPECT_TRUE(o.headless);
  EXPECT_EQ(o.script, "a.txt");
  EXPECT_EQ(o.heap, 1000u);
  EXPECT_EQ(o.bios_ticks, 1573039u);
  EXPECT_EQ(o.fail_graphics, pc::FailGraphics::vga256);
  EXPECT_EQ(o.file, "x/QUIRVAN1.DAT");
  EXPECT_EQ(o.scale, 3);
  // Four remain: the program's name at index 0 and the three switches, in their original order and
  // spelling although options stood between them. The size is asserted first because the lines
  // below index into it.
  ASSERT_EQ(o.rest.size(), 4u);
  EXPECT_STREQ(o.rest[1], "d");
  EXPECT_STREQ(o.rest[2], "M");
  EXPECT_STREQ(o.rest[3], "/b");

  std::vector<std::string> twice = {"quirvan", "--file=a.dat", "--file=b.dat"};
  auto argv2 = args(twice);
  EXPECT_EQ(pc::parse_options(3, argv2.data()).options.file, "b.dat");  // the last one wins
}

TEST(Options, DefaultsAndErrors) {
  std::vector<std::string> plain = {"quirvan"};
  auto argv = args(plain);
  const auto defaults = pc::parse_options(1, argv.data());
  EXPECT_EQ(defaults.options.heap, 16u * 1024 * 1024);
  // Not given is kept apart from given as 0, which is why the value is optional.
  EXPECT_FALSE(defaults.options.bios_ticks.has_value());
  EXPECT_FALSE(defaults.options.headless);

  struct Case {
    const char* arg;
    const char* error;
  };
  // The value 4294967296 is 2^32, one more than 32 bits can hold, and must be refused, not wrapped
  // to 0. A number followed by other characters, such as 12k, is refused as a whole. A missing
  // value and an empty one give the same kind of message.
  const Case cases[] = {
      {"--frobnicate", "quirvan: unknown option --frobnicate (see --help)"},
      {"--", "quirvan: unknown option -- (see --help)"},
      {"--headless=1", "quirvan: bad value in --headless=1: it takes no value (see --help)"},
      {"--script", "quirvan: bad value in --script: it takes a file name (see --help)"},
      {"--script=", "quirvan: bad value in --script=: it takes a file name (see --help)"},
      {"--heap=-1",
       "quirvan: bad value in --heap=-1: it takes a whole number of bytes (see --help)"},
      {"--heap=12k",
       "quirvan: bad value in --heap=12k: it takes a whole number of bytes (see --help)"},
      {"--bios-ticks=4294967296",
       "quirvan: bad value in --bios-ticks=4294967296: it takes a whole number (see --help)"},
      {"--fail-graphics=16",
       "quirvan: bad value in --fail-graphics=16: it takes 256 or all (see --help)"},
      {"--scale=0",
       "quirvan: bad value in --scale=0: it takes a whole number from 1 to 16 (see --help)"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> words = {"quirvan", c.arg};
    auto v = args(words);
    EXPECT_EQ(pc::parse_options(2, v.data()).error, c.error) << c.arg;
  }
}

}  // namespace
