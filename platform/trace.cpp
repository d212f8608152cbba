// The event trace: "tick=N" counts timer periods of the clock since the start,
// whether or not their ticks were delivered.
#include "platform/trace.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "i18n/translate.h"
#include "platform/backend.h"
#include "platform/trace_file.h"

namespace pc {

namespace {
std::FILE* trace_stream = nullptr;
}

bool open_trace(const std::string& path, std::string& error) {
  close_trace();
  trace_stream = std::fopen(path.c_str(), "w");
  if (!trace_stream) {
    error = i18n::format(_("cannot write the trace %s: %s"), path.c_str(), std::strerror(errno));
    return false;
  }
  return true;
}

void close_trace() {
  if (trace_stream) std::fclose(trace_stream);
  trace_stream = nullptr;
}

bool tracing() {
  return trace_stream != nullptr;
}

void trace(std::string_view fields) {
  if (!trace_stream) return;
  const unsigned long long period = have_backend() ? backend().now() / kCyclesPerTick : 0;
  std::fprintf(trace_stream, "tick=%llu %.*s\n", period, static_cast<int>(fields.size()),
               fields.data());
}

}  // namespace pc
