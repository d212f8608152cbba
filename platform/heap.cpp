// farmalloc and its kin. A request is refused, as the DOS far heap refused it,
// when it would take the total past the limit; a size of 0 is refused too,
// since the viewer counts a null block as the failure it is.
#include "platform/heap.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <unordered_map>

#include "platform/dos.h"
#include "platform/machine.h"

namespace pc {

namespace {

unsigned long limit = kDefaultHeapLimit;
unsigned long in_use = 0;
std::unordered_map<const void*, unsigned long> blocks;
bool host_refused = false;

// Port: the count of a block is memory of the host's too; without it the
// block is refused as the far heap refused one, and the viewer ends with its
// own status for it.
bool count_block(const void* block, unsigned long size) {
  try {
    blocks[block] = size;
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

// Whether `extra` more bytes fit, without wrapping.
bool fits(unsigned long extra) {
  return in_use <= limit && extra <= limit - in_use;
}

}  // namespace

void reset_heap() {
  for (const auto& [block, size] : blocks) std::free(const_cast<void*>(block));
  blocks.clear();
  in_use = 0;
  limit = kDefaultHeapLimit;
  host_refused = false;
}

void set_heap_limit(unsigned long bytes) {
  limit = bytes;
}
unsigned long heap_limit() {
  return limit;
}
unsigned long heap_in_use() {
  return in_use;
}

bool heap_refused_by_host() {
  return host_refused;
}

unsigned long heap_block_size(const void* block) {
  const auto found = blocks.find(block);
  return found == blocks.end() ? 0 : found->second;
}

}  // namespace pc

void* farmalloc(unsigned long size) {
  pc::interrupt_point();
  // Port: sizes are counted without wrapping, so no request slips under the limit.
  if (size == 0 || !pc::fits(size)) return nullptr;
  // Port: zeroed, so that runs that read memory before writing it stay identical.
  void* block = std::calloc(size, 1);
  if (!block || !pc::count_block(block, size)) {
    std::free(block);
    pc::host_refused = true;
    return nullptr;
  }
  pc::in_use += size;
  return block;
}

void* farrealloc(void* block, unsigned long size) {
  if (!block) return farmalloc(size);
  pc::interrupt_point();
  const auto found = pc::blocks.find(block);
  if (found == pc::blocks.end() || size == 0) return nullptr;
  const unsigned long old_size = found->second;
  if (size > old_size && !pc::fits(size - old_size)) return nullptr;
  void* moved = std::realloc(block, size);
  if (!moved) {
    pc::host_refused = true;
    return nullptr;  // the old block stays as it was
  }
  if (size > old_size) std::memset(static_cast<char*>(moved) + old_size, 0, size - old_size);
  // The block's count moves with it, in its own node: nothing to allocate.
  auto node = pc::blocks.extract(found);
  node.key() = moved;
  node.mapped() = size;
  pc::blocks.insert(std::move(node));
  pc::in_use = pc::in_use - old_size + size;
  return moved;
}

void farfree(void* block) {
  pc::interrupt_point();
  const auto found = pc::blocks.find(block);
  if (found == pc::blocks.end()) return;  // null, or never ours: nothing to give back
  pc::in_use -= found->second;
  pc::blocks.erase(found);
  std::free(block);
}
