// The C run-time the viewer had: generator, far heap, files, console text.
#include <gtest/gtest.h>

#include <cctype>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/console_charset.h"
#include "platform/cp437.h"
#include "platform/dos.h"
#include "platform/files.h"
#include "platform/heap.h"
#include "tests/platform/fake_backend.h"

namespace {

// Seeds the generator and compares the first five draws with fixed numbers. Seed 0 gives 0 and
// then the draws of seed 1, as if its first draw left the generator where seed 1 starts. FFFFh
// tries the largest 16-bit seed.
TEST(Generator, DrawsOfTheDosCompilersForASeed) {
  pc::testing::MachineTest machine;
  struct Case {
    unsigned seed;
    std::vector<int> draws;
  };
  for (const Case& c :
       {Case{1, {346, 130, 10982, 1090, 11656}}, Case{0, {0, 346, 130, 10982, 1090}},
        Case{0xFFFF, {19674, 22826, 13739, 4027, 10529}}}) {
    dos_srand(c.seed);
    std::vector<int> got;
    // All draws are gathered before the comparison, so a failure prints the whole sequence and not
    // just the first wrong number.
    for (std::size_t i = 0; i < c.draws.size(); ++i) got.push_back(dos_rand());
    EXPECT_EQ(got, c.draws) << "seed " << c.seed;
  }
}

// Gives each test a heap of only 100 bytes, so that the limit can be reached with small round
// numbers. Blocks passed through take() are freed at the end.
class Heap : public ::testing::Test {
 protected:
  void SetUp() override {
    pc::power_on();
    pc::set_heap_limit(100);
  }
  void TearDown() override {
    // Frees whatever the test recorded, then puts back the default limit, which is set for the
    // whole process and not just for this fixture.
    for (void* b : blocks) farfree(b);
    pc::set_heap_limit(pc::kDefaultHeapLimit);
  }
  // Hands the pointer straight back so that an allocation can be recorded inside an assertion. A
  // refused allocation is not recorded.
  void* take(void* b) {
    if (b) blocks.push_back(b);
    return b;
  }
  pc::testing::MachineTest machine;
  std::vector<void*> blocks;
};

// The limit itself may be reached but not passed: with 60 bytes taken, 41 more would make 101 and
// are refused, while 40 make exactly 100. The refusal in between must not count towards the total.
TEST_F(Heap, RefusesWhatWouldPassTheLimit) {
  ASSERT_NE(take(farmalloc(60)), nullptr);
  EXPECT_EQ(farmalloc(41), nullptr);
  ASSERT_NE(take(farmalloc(40)), nullptr);
  EXPECT_EQ(pc::heap_in_use(), 100u);
  EXPECT_EQ(farmalloc(1), nullptr);
}

TEST_F(Heap, SizeZeroIsAFailure) {
  EXPECT_EQ(farmalloc(0), nullptr);
  void* b = take(farmalloc(8));
  ASSERT_NE(b, nullptr);
  // The block outlives this call, so the pointer recorded above stays valid for TearDown to free.
  EXPECT_EQ(farrealloc(b, 0), nullptr);
  EXPECT_EQ(pc::heap_block_size(b), 8u);  // the block is kept
}

// With 4 bytes in use, adding 2^64 - 2 in 64-bit arithmetic would wrap to 2 and seem to fit under
// 100. The limit check must refuse such sizes without being misled by the wrapped sum.
TEST_F(Heap, SizesNeverWrap) {
  ASSERT_NE(take(farmalloc(4)), nullptr);
  EXPECT_EQ(farmalloc(ULONG_MAX - 1), nullptr);
  EXPECT_EQ(farmalloc(ULONG_MAX), nullptr);
  pc::set_heap_limit(ULONG_MAX);
  EXPECT_EQ(farmalloc(ULONG_MAX - 2), nullptr);  // 4 + (2^64 - 3) passes the limit
}

// Growing from 50 to 90 works under a limit of 100, although both sizes together make 140: only
// the new size counts. A resize to 101 is refused and leaves the 90-byte block as it was.
TEST_F(Heap, AResizeCountsItsNewSize) {
  void* b = farmalloc(50);
  ASSERT_NE(b, nullptr);
  // Marks the last byte of the old block, so the check after growing shows that its full length
  // was carried over.
  static_cast<unsigned char*>(b)[49] = 7;
  void* grown = farrealloc(b, 90);
  ASSERT_NE(grown, nullptr);
  // Recorded only now, because growing may move the block and `b` must not be used afterwards.
  take(grown);
  EXPECT_EQ(pc::heap_in_use(), 90u);
  EXPECT_EQ(static_cast<unsigned char*>(grown)[49], 7);
  EXPECT_EQ(static_cast<unsigned char*>(grown)[89], 0);  // new bytes are zero: runs repeat
  EXPECT_EQ(farrealloc(grown, 101), nullptr);
  EXPECT_EQ(pc::heap_block_size(grown), 90u);
  void* shrunk = farrealloc(grown, 10);
  ASSERT_NE(shrunk, nullptr);
  // Replaces the recorded pointer, since the old one may no longer be valid when TearDown frees
  // the list.
  blocks.back() = shrunk;
  EXPECT_EQ(pc::heap_in_use(), 10u);
  EXPECT_EQ(pc::heap_block_size(nullptr), 0u);
}

TEST_F(Heap, FreeGivesTheBytesBack) {
  // Not passed through take(), as the test frees the block itself and TearDown would free it
  // again.
  void* b = farmalloc(100);
  ASSERT_NE(b, nullptr);
  farfree(b);
  farfree(nullptr);
  EXPECT_EQ(pc::heap_in_use(), 0u);
  EXPECT_EQ(pc::heap_block_size(b), 0u);
}

// Gives each test its own folder, named from the run's random seed and the test's name, and
// removes it afterwards.
class Files : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = std::filesystem::temp_directory_path() /
          ("quirvan_files_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir);
  }
  void TearDown() override {
    // The issue path may still name a file in the folder removed below, so it is reset before the
    // next test.
    pc::set_issue_path("");
    std::filesystem::remove_all(dir);
  }
  void write(const std::string& name, const std::string& bytes) {
    // The stream is a temporary, closed at the end of the statement, so the bytes are in the file
    // before the test opens it.
    std::ofstream(dir / name, std::ios::binary) << bytes;
  }
  pc::testing::MachineTest machine;
  std::filesystem::path dir;
};

// A stored word FFFFh comes back as 65535, which differs from EOF (-1). The odd byte 7Ah becomes
// the low half of FF7Ah, and only the read after it reports the end.
TEST_F(Files, GetwReadsLittleEndianWordsAndFfPastTheEnd) {
  write("w.bin", std::string("\x34\x12\xFF\xFF\x7A", 5));
  std::FILE* f = dos_fopen((dir / "w.bin").c_str(), "rb");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(dos_getw(f), 0x1234);
  EXPECT_EQ(dos_getw(f), 0xFFFF);
  EXPECT_EQ(dos_getw(f), 0xFF7A);  // the missing byte reads as FFh
  EXPECT_EQ(dos_getw(f), EOF);
  std::fclose(f);
}

TEST_F(Files, IssueNameGoesToTheFileOption) {
  write("mine.dat", "issue");
  pc::set_issue_path((dir / "mine.dat").string());
  for (const char* name : {"QUIRVAN1.DAT", "quirvan1.dat"}) {
    std::FILE* f = dos_fopen(name, "rb");
    ASSERT_NE(f, nullptr) << name;
    // The first letter of the contents shows that mine.dat was opened, whichever way the issue's
    // name was spelled.
    EXPECT_EQ(std::fgetc(f), 'i');
    std::fclose(f);
  }
}

TEST_F(Files, NamesIgnoreCaseAsOnDos) {
  write("Quirvan1.dat", "x");
  std::FILE* f = dos_fopen((dir / "QUIRVAN1.DAT").c_str(), "rb");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  EXPECT_EQ(dos_fopen((dir / "MISSING.DAT").c_str(), "rb"), nullptr);
}

TEST(Console, CodePage437InTheLocalesCharset) {
  const std::string question =
      "\xA8"
      "Acepta esto?[Si/No]\n\t\xA4\xDB";
  EXPECT_EQ(pc::cp437_in_codeset(question, "UTF-8"), "¿Acepta esto?[Si/No]\n\tñ█");
  // Latin-1 has the question mark and the ñ; the block is its nearest ASCII.
  EXPECT_EQ(pc::cp437_in_codeset(question, "ISO-8859-1"),
            "\xBF"
            "Acepta esto?[Si/No]\n\t\xF1#");
  const std::string ascii = pc::cp437_in_codeset(question, "ANSI_X3.4-1968");
  // The opening question mark takes one character in ASCII, so the 19 characters of plain text
  // start at index 1.
  EXPECT_EQ(ascii.substr(1, 19), "Acepta esto?[Si/No]");
  for (const char c : ascii) EXPECT_LT(static_cast<unsigned char>(c), 0x80u) << ascii;
}

// A translated message comes in the user's charset; a window's title takes UTF-8.
TEST(Console, MessagesInTheLocalesCharsetBecomeUtf8ForTheWindow) {
  struct Case {
    std::string text, codeset, utf8;
  };
  // Bytes that the charset cannot explain become a question mark, and an unknown charset name is
  // handled the same way: the ASCII letters around them survive.
  const Case cases[] = {
      {"escala: m\xFAltiplos enteros", "ISO-8859-1", "escala: múltiplos enteros"},
      {"escala: múltiplos enteros", "UTF-8", "escala: múltiplos enteros"},
      {"volume 70", "ANSI_X3.4-1968", "volume 70"},
      {"m\xFAltiplos", "ANSI_X3.4-1968", "m?ltiplos"},  // no such byte there
      {"m\xFAltiplos", "NO-SUCH-CHARSET", "m?ltiplos"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(pc::utf8_from_codeset(c.text, c.codeset), c.utf8) << c.codeset;
}

// Where the charset lacks a letter, its nearest ASCII letter: never a lone '?'.
TEST(Console, ALetterTheCharsetLacksIsItsNearestAsciiLetter) {
  struct Case {
    std::string cp437, ascii;
  };
  // One byte can give more than one letter, as E1h gives ss, so the result may be longer than the
  // input.
  const Case cases[] = {
      {"m\xA0s", "mas"},
      {"a\xA4o", "ano"},
      {"\xA8"
       "Acepta?",
       "?Acepta?"},
      {"N\xA7 1", "No 1"},
      {"\xE1", "ss"},
      {"\xC9\xCD\xBB", "+=+"},
      {"\xB0\xDB", "##"},
  };
  for (const Case& c : cases) EXPECT_EQ(pc::cp437_in_codeset(c.cp437, "ANSI_X3.4-1968"), c.ascii);
  // Every letter of the upper half, in a charset of none of them.
  for (int byte = 0x80; byte < 0x100; ++byte) {
    const auto b = static_cast<std::uint8_t>(byte);
    const std::string_view nearest = pc::cp437_nearest_ascii(b);
    // Skips bytes whose nearest ASCII is missing or starts with something other than a letter,
    // such as line-drawing characters; those may rightly come out as signs.
    if (nearest.empty() || !std::isalpha(static_cast<unsigned char>(nearest[0]))) continue;
    const std::string shown =
        pc::cp437_in_codeset(std::string(1, static_cast<char>(b)), "ANSI_X3.4-1968");
    ASSERT_FALSE(shown.empty()) << std::hex << byte;
    for (const char c : shown)
      EXPECT_TRUE(std::isalpha(static_cast<unsigned char>(c))) << std::hex << byte << " " << shown;
  }
}

}  // namespace
