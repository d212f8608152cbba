// The two pages of video memory.
#include "platform/machine.h"

namespace pc {

VideoMemory& video() {
  static VideoMemory memory;
  return memory;
}

void reset_video() {
  VideoMemory& memory = video();
  for (auto& page : memory.pages) page.fill(0);
  memory.visual_page = 0;
  memory.touch();
}

}  // namespace pc
