// check: every fault of an issue file, in words.
#include <iostream>

#include "authoring/issue_file.h"
#include "authoring/printable.h"
#include "tools/command.h"

namespace tool {

int check_command(const Args& args) {
  if (wants_help(args)) {
    std::cout << "usage: quirvan-issue check FILE\n"
                 "\n"
                 "Lists every fault of the issue FILE: positions past the end, counts outside\n"
                 "their limits, phrases without their CR LF within 200 bytes, articles without\n"
                 "their 0 byte or too long, captions without their 0, music images that do not\n"
                 "parse, sounds of length 0 or of 64 KiB or more. Exit status 1 when any.\n";
    return 0;
  }
  const Parsed p = parse_args(args, false, {});
  if (p.positional.size() != 1) throw UsageError("give exactly one issue file");
  const authoring::ReadResult r = authoring::read_issue(read_file(p.positional[0]));
  for (const std::string& f : r.faults)
    std::cout << p.positional[0] << ": " << authoring::printable(f) << "\n";
  if (r.faults.empty()) {
    std::cout << p.positional[0] << ": no faults\n";
    return 0;
  }
  std::cout << r.faults.size() << (r.faults.size() == 1 ? " fault\n" : " faults\n");
  return 1;
}

}  // namespace tool
