// dos_fopen, dos_fseek and dos_getw. DOS names ignore case, so a name that is not found
// as written is looked for in its directory whatever its case.
#include "platform/files.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/dos.h"
#include "platform/machine.h"

namespace pc {

namespace {

std::string issue_path;

// Port: DOS opened files only; here a named pipe would wait for a writer for
// ever and a folder would read as an endless run of FFh, so neither opens.
std::FILE* open_file(const char* path, const char* mode) {
  if (mode[0] != 'r' || std::string_view(mode).find('+') != std::string_view::npos)
    return std::fopen(path, mode);
  const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat status {};
  if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) ||
      fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
    close(fd);
    return nullptr;
  }
  std::FILE* file = fdopen(fd, mode);
  if (file == nullptr) close(fd);
  return file;
}

bool same_name_ignoring_case(const std::string& a, const std::string& b) {
  return strcasecmp(a.c_str(), b.c_str()) == 0;
}

std::FILE* open_ignoring_case(const std::string& name, const char* mode) {
  namespace fs = std::filesystem;
  const fs::path wanted(name);
  fs::path dir = wanted.parent_path();
  if (dir.empty()) dir = ".";
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(dir, error)) {
    if (same_name_ignoring_case(entry.path().filename().string(), wanted.filename().string()))
      return open_file(entry.path().c_str(), mode);
  }
  return nullptr;
}

}  // namespace

void set_issue_path(const std::string& path) {
  issue_path = path;
}

}  // namespace pc

std::FILE* dos_fopen(const char* name, const char* mode) {
  pc::interrupt_point();
  if (!name || !mode) return nullptr;
  if (!pc::issue_path.empty() && strcasecmp(name, pc::kIssueFileName) == 0)
    return pc::open_file(pc::issue_path.c_str(), mode);
  if (std::FILE* file = pc::open_file(name, mode)) return file;
  // Port: the host's names have case; DOS ignored it.
  return pc::open_ignoring_case(name, mode);
}

// As on the PC: the offset is a 32-bit long, so one from 2 GiB on fails.
int dos_fseek(std::FILE* stream, std::int32_t offset, int whence) {
  pc::interrupt_point();
  if (!stream) return -1;
  return std::fseek(stream, offset, whence);
}

int dos_getw(std::FILE* stream) {
  pc::interrupt_point();
  if (!stream) return EOF;
  const int low = std::fgetc(stream);
  const int high = std::fgetc(stream);
  if (low == EOF && high == EOF) return EOF;
  // A byte past the end reads as FFh, as the rest of the file reading does.
  return (low & 0xFF) | ((high & 0xFF) << 8);
}
