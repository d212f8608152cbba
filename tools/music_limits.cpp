/*
 * Throws Failure for a music image above authoring::kMaxXmiBytes, naming both sizes; one of
 * exactly that size passes.
 */
#include "authoring/midi.h"
#include "i18n/translate.h"
#include "tools/command.h"

namespace tool {

void refuse_oversized_music(std::size_t size, const std::string& name) {
  if (size <= authoring::kMaxXmiBytes) return;
  throw Failure(i18n::format(_("%s: the music image is %zu bytes, over the %zu the viewer loads"),
                             name.c_str(), size, authoring::kMaxXmiBytes));
}

}  // namespace tool
