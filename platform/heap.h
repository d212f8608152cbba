// The far heap under its limit (--heap). Blocks are counted by size alone.
#pragma once

#include <cstddef>

namespace pc {

constexpr unsigned long kDefaultHeapLimit = 16ul * 1024 * 1024;

// Gives back every block and puts the default limit back.
void reset_heap();
void set_heap_limit(unsigned long bytes);
unsigned long heap_limit();
unsigned long heap_in_use();
// The size of a block farmalloc gave out, 0 for null or anything else.
unsigned long heap_block_size(const void* block);
// Whether a request within the limit was refused all the same, for want of
// the machine's own memory.
bool heap_refused_by_host();

}  // namespace pc
