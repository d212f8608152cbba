// The two pages of video memory.
#include "platform/machine.h"

namespace pc {

VideoMemory& video() {
  static VideoMemory memory;
  return memory;
}

}  // namespace pc
