/*
 * Hands the messages of FluidSynth and glib to pc::library_message with the name of the library
 * that spoke. route_library_messages() installs three handlers, one for FluidSynth and one for
 * each of glib's two logging interfaces. The handlers ignore the level, so a message is passed on
 * whatever its severity, and one with no text goes on as an empty string.
 */
#include "platform/audio/library_log.h"

#include <fluidsynth.h>
#include <glib.h>

#include <string>

#include "platform/log.h"

namespace audio {

namespace {

void from_fluidsynth(int /*level*/, const char* message, void* /*data*/) {
  pc::library_message("fluidsynth", message != nullptr ? message : "");
}

// glib's older calls, which libinstpatch's checks make ("CRITICAL **: ...").
void from_glib(const gchar* domain, GLogLevelFlags /*level*/, const gchar* message,
               gpointer /*data*/) {
  const std::string library = domain != nullptr && *domain != '\0' ? domain : "glib";
  pc::library_message(library, message != nullptr ? message : "");
}

// Its structured calls.
GLogWriterOutput from_glib_structured(GLogLevelFlags /*level*/, const GLogField* fields,
                                      gsize count, gpointer /*data*/) {
  std::string library = "glib", message;
  for (gsize i = 0; i < count; ++i) {
    const std::string key = fields[i].key;
    if (fields[i].length >= 0) continue;  // only the NUL-terminated text fields
    const auto* value = static_cast<const char*>(fields[i].value);
    if (key == "MESSAGE") message = value;
    if (key == "GLIB_DOMAIN" && *value != '\0') library = value;
  }
  pc::library_message(library, message);
  return G_LOG_WRITER_HANDLED;
}

}  // namespace

void route_library_messages() {
  // Initialising a function-local static runs the lambda once, even if two threads arrive
  // together; the later one waits until the handlers are in place.
  static const bool routed = [] {
    for (int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG}) {
      fluid_set_log_function(level, from_fluidsynth, nullptr);
    }
    g_log_set_default_handler(from_glib, nullptr);
    g_log_set_writer_func(from_glib_structured, nullptr, nullptr);  // allowed once a process
    return true;
  }();
  static_cast<void>(routed);
}

}  // namespace audio
