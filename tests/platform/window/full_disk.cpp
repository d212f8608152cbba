// Loaded into the viewer with LD_PRELOAD by the screenshot tests where no
// small file system can be mounted for them: every write() to a file under
// $QUIRVAN_FULL_FOLDER fails as on a full disk.
#include <dlfcn.h>
#include <errno.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" ssize_t write(int fd, const void* buffer, size_t count) {
  static const auto next =
      reinterpret_cast<ssize_t (*)(int, const void*, size_t)>(dlsym(RTLD_NEXT, "write"));
  static const char* full = std::getenv("QUIRVAN_FULL_FOLDER");
  if (full != nullptr && *full != '\0') {
    char link[64], target[4096];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = readlink(link, target, sizeof target - 1);
    const size_t length = std::strlen(full);
    if (n > 0 && static_cast<size_t>(n) > length && std::strncmp(target, full, length) == 0 &&
        target[length] == '/') {
      errno = ENOSPC;
      return -1;
    }
  }
  return next(fd, buffer, count);
}
