// dos_fopen, dos_fseek and dos_getw. DOS names ignore case, so a name that is not found
// as written is looked for in its directory whatever its case.
#include "platform/files.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/dos.h"
#include "platform/machine.h"

namespace pc {

namespace {

std::string issue_path;
// The issue file as last opened or tried, and the errno of a failure.
std::string issue_opened;
int issue_error = 0;

bool same_name_ignoring_case(const std::string& a, const std::string& b) {
  return strcasecmp(a.c_str(), b.c_str()) == 0;
}

// Port: DOS opened files only. The host's fopen opens a folder, whose every
// read then fails, and waits for ever on a named pipe with no writer: neither
// opens, nor a device or a socket (ENXIO, as opening a socket says).
std::FILE* open_file(const std::string& path, const char* mode) {
  if (mode[0] != 'r' || std::string_view(mode).find('+') != std::string_view::npos)
    return std::fopen(path.c_str(), mode);
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat status {};
  if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) ||
      fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
    const int error = S_ISDIR(status.st_mode) ? EISDIR : ENXIO;
    close(fd);
    errno = error;
    return nullptr;
  }
  std::FILE* file = fdopen(fd, mode);
  if (file == nullptr) close(fd);
  return file;
}

// The name as it is in its directory, whatever its case; "" when none is.
std::string found_ignoring_case(const std::string& name) {
  namespace fs = std::filesystem;
  const fs::path wanted(name);
  fs::path dir = wanted.parent_path();
  if (dir.empty()) dir = ".";
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(dir, error)) {
    if (same_name_ignoring_case(entry.path().filename().string(), wanted.filename().string()))
      return entry.path().string();
  }
  return {};
}

std::FILE* open_issue_or_other(const char* name, const char* mode) {
  if (!issue_path.empty() && strcasecmp(name, kIssueFileName) == 0)
    return open_file(issue_path, mode);
  if (std::FILE* file = open_file(name, mode)) return file;
  const int first_error = errno;
  // Port: the host's names have case; DOS ignored it.
  const std::string found = found_ignoring_case(name);
  if (found.empty()) {
    errno = first_error;
    return nullptr;
  }
  return open_file(found, mode);
}

// Where a name opened or tried lies, for the reader: absolute, and as found.
std::string host_path(const char* name) {
  std::string path = !issue_path.empty() && strcasecmp(name, kIssueFileName) == 0
                         ? issue_path
                         : found_ignoring_case(name);
  if (path.empty()) path = name;
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(path, error);
  return error ? path : absolute.lexically_normal().string();
}

}  // namespace

void set_issue_path(const std::string& path) {
  issue_path = path;
  issue_opened.clear();
  issue_error = 0;
}

std::string issue_file_path() {
  return issue_opened;
}

int issue_open_error() {
  return issue_error;
}

}  // namespace pc

std::FILE* dos_fopen(const char* name, const char* mode) {
  pc::interrupt_point();
  if (!name || !mode) return nullptr;
  std::FILE* file = pc::open_issue_or_other(name, mode);
  if (strcasecmp(name, pc::kIssueFileName) == 0) {
    pc::issue_error = file != nullptr ? 0 : errno != 0 ? errno : ENOENT;
    pc::issue_opened = pc::host_path(name);
  }
  return file;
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
