#include "authoring/midi.h"
#include "tools/command.h"

namespace tool {

void refuse_oversized_music(std::size_t size, const std::string& name) {
  if (size <= authoring::kMaxXmiBytes) return;
  throw Failure(name + ": the music image is " + std::to_string(size) + " bytes, over the " +
                std::to_string(authoring::kMaxXmiBytes) + " the viewer loads");
}

}  // namespace tool
