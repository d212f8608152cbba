// check: every fault of an issue file, in words.
#include <iostream>

#include "authoring/advice.h"
#include "authoring/cp437.h"
#include "authoring/issue_file.h"
#include "authoring/markup.h"
#include "authoring/printable.h"
#include "i18n/translate.h"
#include "tools/command.h"

namespace tool {

// Reads one issue file and prints its faults, then its warnings, to standard output. The reader
// supplies the faults and the first warnings; the section loop adds those on silent menus and lost
// colours. Both lists pass through printable on the way out. The exit status rests on the faults
// alone.
int check_command(const Args& args) {
  if (wants_help(args)) {
    std::cout << _(
        "usage: quirvan-issue check FILE\n"
        "\n"
        "Lists every fault of the issue FILE: positions past the end, counts outside\n"
        "their limits, phrases without their CR LF within 200 bytes or with a 0 byte,\n"
        "articles without their 0 byte or too long, captions without their 0, music\n"
        "images that do not parse or whose sequences never wait (a loop with no time\n"
        "in it), sounds of length 0 or of 64 KiB or more. Exit status 1 when any.\n"
        "Also warns, without failing, where the viewer will do what an author may not\n"
        "expect: colours lost when the article scrolls, a menu left silent, sections\n"
        "below the screen, more than 32 notes at once.\n");
    return 0;
  }
  const Parsed p = parse_args(args, false, {});
  // No file or more than one is wrong use, not a fault of the issue, so it leaves by UsageError
  // (exit status 2).
  if (p.positional.size() != 1) throw UsageError(_("give exactly one issue file"));
  const authoring::ReadResult r = authoring::read_issue(read_file(p.positional[0]));
  for (const std::string& f : r.faults) {
    std::cout << p.positional[0] << ": " << authoring::printable(f) << "\n";
  }
  // What the viewer will do that the author may not expect: no fault.
  const auto& sections = r.issue.sections;
  // A copy, because r is const and the warnings found below are appended after the reader's own.
  std::vector<std::string> warnings = r.warnings;
  if (const auto w = authoring::hidden_sections_warning(sections.size())) warnings.push_back(*w);
  for (std::size_t k = 0; k < sections.size(); ++k) {
    // Sections count from 0 here, so the first is "section 0", while export names its page
    // section01.html.
    const std::string which = i18n::format(_("section %zu"), k);
    const auto& s = sections[k];
    if (const auto w = authoring::silent_menu_warning(
            s.music_file, s.sequence, which + " '" + authoring::cp437_to_utf8(s.caption) + "'")) {
      warnings.push_back(*w);
    }
    for (const std::string& w :
         authoring::lost_colour_warnings(s.article, i18n::format(_("%s article"), which.c_str()))) {
      warnings.push_back(w);
    }
  }
  for (const std::string& w : warnings) {
    std::cout << i18n::format(_("%s: warning: %s\n"), p.positional[0].c_str(),
                              authoring::printable(w).c_str());
  }
  // A file with three warnings and no fault still prints "no faults" and returns 0.
  if (r.faults.empty()) {
    std::cout << i18n::format(_("%s: no faults\n"), p.positional[0].c_str());
    return 0;
  }
  std::cout << i18n::format(P_("%zu fault\n", "%zu faults\n", r.faults.size()), r.faults.size());
  return 1;
}

}  // namespace tool
