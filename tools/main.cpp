// quirvan-issue: builds, opens up, describes and checks issue files.
#include <cstdio>
#include <iostream>
#include <string_view>

#include "authoring/cp437.h"
#include "authoring/printable.h"
#include "tools/command.h"

namespace {

constexpr const char* kUsage =
    "usage: quirvan-issue COMMAND [ARGS]\n"
    "\n"
    "Commands:\n"
    "  build MANIFEST -o FILE   make an issue file from the folder a manifest describes\n"
    "  extract FILE -o DIR      write every resource of an issue out, ready for build\n"
    "  info FILE [--json]       show the index, the sections and the resources\n"
    "  check FILE               list every fault of an issue file\n"
    "  export FILE --html -o DIR  write the issue as plain web pages\n"
    "\n"
    "quirvan-issue COMMAND --help describes each one; --version prints the version.\n";

}  // namespace

int main(int argc, char** argv) {
  const tool::Args args(argv + (argc > 1 ? 2 : 1), argv + argc);
  const std::string_view command = argc > 1 ? argv[1] : "";
  try {
    if (command == "--help" || command == "-h" || command == "help") {
      std::cout << kUsage;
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
    std::cerr << (command.empty()
                      ? std::string("quirvan-issue: a command is missing\n")
                      : "quirvan-issue: unknown command '" + authoring::printable(command) + "'\n")
              << kUsage;
    return 2;
  } catch (const tool::UsageError& e) {
    std::cerr << "quirvan-issue " << command << ": " << authoring::printable(e.what()) << "\n"
              << "Try 'quirvan-issue " << command << " --help'.\n";
    return 2;
  } catch (const tool::Failures& e) {
    for (const std::string& line : e.list()) {
      std::cerr << "quirvan-issue " << command << ": error: " << authoring::printable(line) << "\n";
    }
    if (e.more()) {
      std::cerr << "quirvan-issue " << command << ": more errors not shown: it stops looking after "
                << e.list().size() << "\n";
    } else if (e.list().size() > 1) {
      std::cerr << "quirvan-issue " << command << ": " << e.list().size() << " errors\n";
    }
    return 1;
  } catch (const std::exception& e) {
    std::cerr << "quirvan-issue " << command << ": error: " << authoring::printable(e.what())
              << "\n";
    return 1;
  }
}
