// How a run ends, in the reader's words: every status the viewer and the port
// end with has its line here, in one table. The viewer's own texts stay as
// they were; this line comes after them, saying which file and what is wrong.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace pc {

enum class Ending {
  refused,          // N at the disclaimer
  no_issue_file,    // the issue file cannot be opened
  end_of_input,     // standard input ran dry while a key was awaited
  lost_window,      // the window could not be made again
  usage,            // a mistake in how the program was started, told where it was found
  out_of_memory,    // the plasma, a music image or a sound did not fit
  no_sections,      // no section table
  no_graphics,      // no graphics mode at all
  title_unreached,  // the seek to the title picture failed
  sound_unreached,  // the seek to a sound failed
  article_memory,   // the article buffer could not grow
  sound_memory,     // the machine's memory ran out for the sound driver's copy of one
  machine_memory,   // the machine's memory ran out for the port's own work
  break_key,        // Ctrl-C
  signal,           // SIGTERM, SIGHUP
  other,            // a status none of the above ends with
};

struct EndingRow {
  Ending ending;
  int status;                    // for `signal`, 128 + its number
  std::string_view cause;        // for the docs
  std::string_view viewer_text;  // what the viewer writes itself, for the docs ("" for none)
  // The port's line. FILE is the issue file, REASON why it could not be
  // opened, LIMIT the memory limit, SIGNAL the signal's name, WHAT what the
  // machine's memory ran out for. "" when the mistake was told where it was found.
  std::string_view line;
  bool issue_may_say;  // a fault of the issue file, when it has one, says more
};
std::span<const EndingRow> ending_table();
// The line of an `issue_may_say` row when the issue file has a fault; FAULT is its first.
extern const std::string_view kDamagedIssueLine;

// The first fault of the issue file at `path` in words, "" for none: the
// authoring library's checker, which the app hands in (the machine knows no format).
using IssueChecker = std::string (*)(const std::string& path);
void set_issue_checker(IssueChecker checker);

// The row of a status, from what the machine knows of the run.
const EndingRow& ending_of(int status);
// Its line with the blanks filled; "" for status 0 and for a usage mistake.
std::string ending_line(int status);

// The port's own ways out name their row; `what`, when given, fills WHAT.
[[noreturn]] void end_with(Ending ending, const std::string& what = {});

}  // namespace pc
