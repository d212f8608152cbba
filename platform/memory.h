// Memory the host may refuse: the room left under the process's limit, and
// how a refused allocation ends the run, in words and with a status of the
// viewer's own, never an abort.
#pragma once

#include <cstddef>
#include <string>

#include "platform/endings.h"

namespace pc {

// The status of a run that the host's memory failed, where no status of the
// viewer's own says it (ENOMEM's number); the endings table's row for it.
constexpr int kOutOfMemoryStatus = 12;

// Ends the run with the row of `ending` (Ending::sound_memory, the viewer's 3,
// or Ending::machine_memory, 12), whose line says "not enough memory for
// WHAT". Main thread only.
[[noreturn]] void out_of_memory(Ending ending, const std::string& what);

// Call first, on the main thread. Every thread allocates from one heap, so
// that the room left under a limit is what it seems (a thread's own heap
// would take 64 MiB of address space at its first allocation); and an
// allocation failure that nothing caught, on any thread, ends the run with
// kOutOfMemoryStatus and one line instead of an abort.
void set_up_memory();

// Whether `bytes` more fit under the address-space limit (ulimit -v), as far
// as can be told; true when there is no limit. A library that does not
// survive a failed allocation is given work only when this says so.
bool address_space_for(std::size_t bytes);

}  // namespace pc
