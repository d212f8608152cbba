#include "platform/memory.h"

#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>
#include <system_error>
#include <thread>

#include "i18n/translate.h"
#include "platform/process.h"

namespace pc {

namespace {

std::thread::id main_thread;

// Port: an allocation failure that nothing caught aborted the run; it is said
// and ends with a status instead.
[[noreturn]] void on_terminate() {
  bool memory = false;
  if (const std::exception_ptr failure = std::current_exception()) {
    try {
      std::rethrow_exception(failure);
    } catch (const std::bad_alloc&) {
      memory = true;
    } catch (const std::system_error& e) {
      memory = e.code() == std::errc::resource_unavailable_try_again;  // a thread's stack
    } catch (...) {
    }
  }
  if (!memory) std::abort();  // not ours to say: as it would have been
  // Plainly: the endings table's line would need memory to be said.
  std::fputs(_("quirvan: not enough memory\n"), stderr);
  // Another thread may hold what the exit list waits for: only the main
  // thread puts the machine back, and only once.
  static bool restoring = false;
  if (std::this_thread::get_id() == main_thread && !restoring) {
    restoring = true;
    static_cast<void>(restore_machine());
  }
  _exit(kOutOfMemoryStatus);
}

}  // namespace

void out_of_memory(Ending ending, const std::string& what) {
  end_with(ending, what);
}

void set_up_memory() {
  main_thread = std::this_thread::get_id();
  std::set_terminate(on_terminate);
#ifdef __GLIBC__
  // Port: one heap for every thread, so that the room left can be told.
  mallopt(M_ARENA_MAX, 1);
#endif
}

bool address_space_for(std::size_t bytes) {
  rlimit limit{};
  if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return true;
  // The mapped size, which is what the limit counts.
  unsigned long pages = 0;
  std::FILE* statm = std::fopen("/proc/self/statm", "r");
  if (statm == nullptr) return true;
  const bool read = std::fscanf(statm, "%lu", &pages) == 1;
  std::fclose(statm);
  if (!read) return true;
  const auto mapped = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE));
  return mapped < limit.rlim_cur && limit.rlim_cur - mapped >= bytes;
}

}  // namespace pc
