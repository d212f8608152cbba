// Every way the viewer ends has its line, from one table.
#include "platform/endings.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/dos.h"
#include "platform/files.h"
#include "platform/heap.h"
#include "platform/power.h"
#include "tests/support/sanitizers.h"

namespace {

TEST(Endings, EveryStatusHasItsLineAndNoneIsSilent) {
  pc::power_on();
  struct Case {
    int status;
    const char* line;  // "" for none
  };
  const Case cases[] = {
      {0, ""},
      {1, "quirvan: the disclaimer was not accepted, so the issue stays closed"},
      {2, ""},  // the mistake was told where it was found
      {3,
       "quirvan: the viewer's memory is too small for this issue (16777216 bytes; --heap "
       "sets it)"},
      {8,
       "quirvan: the viewer's memory is too small for this issue (16777216 bytes; --heap "
       "sets it)"},
      {10, "quirvan: no graphics screen could be opened"},
      {45,
       "quirvan: the viewer's memory is too small for this article (16777216 bytes; "
       "--heap sets it)"},
      {12, "quirvan: not enough memory for the viewer"},
      {130, "quirvan: stopped with Ctrl-C"},
      {143, "quirvan: ended by SIGTERM"},
      {129, "quirvan: ended by SIGHUP"},
      {4, "quirvan: ended with status 4"},
  };
  for (const Case& c : cases) EXPECT_EQ(pc::ending_line(c.status), c.line) << c.status;
}

// A buffer within the viewer's limit that the machine refused is no matter of
// --heap, nor of the file.
TEST(Endings, TheMachinesMemoryIsNotTheViewersLimit) {
#ifdef QUIRVAN_UNDER_ASAN
  GTEST_SKIP() << "the sanitizer's allocator ends the run on so large a request";
#endif
  pc::power_on();
  pc::set_heap_limit(~0ul);
  EXPECT_EQ(farmalloc(1ul << 62), nullptr);  // more than any machine has
  EXPECT_EQ(pc::ending_line(3), "quirvan: not enough memory for the viewer's buffers");
  EXPECT_EQ(pc::ending_line(45), "quirvan: not enough memory for the viewer's buffers");
  pc::power_on();
  EXPECT_EQ(pc::ending_line(3),
            "quirvan: the viewer's memory is too small for this issue (16777216 bytes; --heap "
            "sets it)");
}

TEST(Endings, TheIssueFilesFirstFaultSaysMoreWhenItHasOne) {
  pc::power_on();
  pc::set_issue_path("/nowhere/QUIRVAN1.DAT");
  EXPECT_EQ(dos_fopen("QUIRVAN1.DAT", "rb"), nullptr);
  EXPECT_EQ(pc::ending_line(1),
            "quirvan: cannot open the issue file /nowhere/QUIRVAN1.DAT: no such file or directory");
  // Opened or not, the checker is asked for the rows that may come from the file.
  pc::set_issue_checker([](const std::string& path) { return "index of " + path + " too far"; });
  EXPECT_EQ(pc::ending_line(30),
            "quirvan: /nowhere/QUIRVAN1.DAT is damaged or is not an issue file: index of "
            "/nowhere/QUIRVAN1.DAT too far ('quirvan-issue check /nowhere/QUIRVAN1.DAT' lists "
            "every fault)");
  EXPECT_EQ(pc::ending_line(130), "quirvan: stopped with Ctrl-C");
  pc::set_issue_checker([](const std::string&) { return std::string(); });
  EXPECT_EQ(pc::ending_line(30),
            "quirvan: a sound lies where the viewer cannot seek in /nowhere/QUIRVAN1.DAT");
  pc::set_issue_checker(nullptr);
  pc::set_issue_path("");
}

}  // namespace
