#include "platform/log.h"

#include <atomic>
#include <cstdio>
#include <string>

namespace pc {

namespace {

// The libraries call in from the audio and loading threads as well.
std::atomic<bool> verbose_wanted{false};

}  // namespace

void set_verbose(bool verbose) {
  verbose_wanted = verbose;
}

bool verbose() {
  return verbose_wanted;
}

void library_message(std::string_view library, std::string_view text) {
  if (!verbose_wanted) return;
  std::string line = "quirvan: " + std::string(library) + ": " + std::string(text);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  line += '\n';
  std::fputs(line.c_str(), stderr);  // one call, so that threads never mix their lines
}

}  // namespace pc
