// quirvan-issue: builds, opens up, describes and checks issue files.
#include <cstdio>
#include <iostream>
#include <string_view>

#include "authoring/cp437.h"
#include "authoring/printable.h"
#include "i18n/catalogue.h"
#include "i18n/translate.h"
#include "tools/command.h"

namespace {

// Marked here and translated where it is printed: to standard output when help is asked for, to
// standard error after a missing or unknown command.
constexpr const char* kUsage =
    N_("usage: quirvan-issue COMMAND [ARGS]\n"
       "\n"
       "Commands:\n"
       "  build MANIFEST -o FILE   make an issue file from the folder a manifest describes\n"
       "  extract FILE -o DIR      write every resource of an issue out, ready for build\n"
       "  info FILE [--json]       show the index, the sections and the resources\n"
       "  check FILE               list every fault of an issue file\n"
       "  export FILE --html -o DIR  write the issue as plain web pages\n"
       "\n"
       "quirvan-issue COMMAND --help describes each one; --version prints the version.\n");

}  // namespace

// Picks the command by its first argument and turns exceptions into messages and an exit status: 2
// for a wrong command line, 1 for work that failed, otherwise what the command returns.
int main(int argc, char** argv) {
  // Comes before everything that prints, so that the usage text and the errors are looked up in
  // the chosen catalogue.
  i18n::use_catalogue("quirvan-issue");
  // Leaves out the program name and the command: "info a.bin --json" passes on "a.bin" and
  // "--json". With no command the range is empty.
  const tool::Args args(argv + (argc > 1 ? 2 : 1), argv + argc);
  // The view points into argv, which outlives the handlers below that still name the command.
  const std::string_view command = argc > 1 ? argv[1] : "";
  try {
    if (command == "--help" || command == "-h" || command == "help") {
      std::cout << _(kUsage);
      return 0;
    }
    if (command == "--version") {
      std::cout << "quirvan-issue " << QUIRVAN_VERSION << "\n";
      return 0;
    }
    if (command == "build") return tool::build_command(args);
    if (command == "extract") return tool::extract_command(args);
    if (command == "info") return tool::info_command(args);
    if (command == "check") return tool::check_command(args);
    if (command == "export") return tool::export_command(args);
    // Both branches must be std::string for the conditional to have one type. The command is
    // passed through printable because it is whatever the user typed.
    std::cerr << (command.empty() ? std::string(_("quirvan-issue: a command is missing\n"))
                                  : i18n::format(_("quirvan-issue: unknown command '%s'\n"),
                                                 authoring::printable(command).c_str()))
              << _(kUsage);
    return 2;
  } catch (const tool::UsageError& e) {
    // A string_view promises no terminating zero, so the name is copied into a string before it
    // goes to %s.
    const std::string name(command);
    std::cerr << "quirvan-issue " << command << ": " << authoring::printable(e.what()) << "\n"
              << i18n::format(_("Try 'quirvan-issue %s --help'.\n"), name.c_str());
    return 2;
  } catch (const tool::Failures& e) {
    const std::string name(command);
    // One line for each error, so that a user can mend several in one go.
    for (const std::string& line : e.list()) {
      std::cerr << i18n::format(_("quirvan-issue %s: error: %s\n"), name.c_str(),
                                authoring::printable(line).c_str());
    }
    // When the search stopped early, the list's size is only where it stopped, so it is not given
    // as a total. The total below is left out for a single error, which needs no counting.
    if (e.more()) {
      std::cerr << i18n::format(_("quirvan-issue %s: more errors not shown: it stops looking "
                                  "after %zu\n"),
                                name.c_str(), e.list().size());
    } else if (e.list().size() > 1) {
      std::cerr << i18n::format(
          P_("quirvan-issue %s: %zu error\n", "quirvan-issue %s: %zu errors\n", e.list().size()),
          name.c_str(), e.list().size());
    }
    return 1;
  } catch (const std::exception& e) {
    // Takes the remaining standard exceptions, such as those of the library itself, so that they
    // too end in a message and status 1.
    std::cerr << i18n::format(_("quirvan-issue %s: error: %s\n"), std::string(command).c_str(),
                              authoring::printable(e.what()).c_str());
    return 1;
  }
}
