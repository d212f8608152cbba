#include "app/issue_faults.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <span>

#include "authoring/issue_file.h"
#include "authoring/printable.h"

namespace app {

namespace {

// An issue holds some 10 MB at most; the checker would copy the articles a
// larger file claims whole, so a larger one gets the status's own line.
constexpr std::size_t kLargestChecked = 64u << 20;

// The file mapped, not read: it may be as large as a random file can be.
class Mapped {
 public:
  explicit Mapped(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return;
    struct stat st {};
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
        static_cast<std::size_t>(st.st_size) <= kLargestChecked) {
      size_ = static_cast<std::size_t>(st.st_size);
      if (size_ > 0) {
        void* at = mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd, 0);
        if (at != MAP_FAILED) data_ = static_cast<const std::uint8_t*>(at);
      }
      readable_ = size_ == 0 || data_ != nullptr;
    }
    close(fd);
  }
  ~Mapped() {
    if (data_ != nullptr) munmap(const_cast<std::uint8_t*>(data_), size_);
  }
  Mapped(const Mapped&) = delete;
  Mapped& operator=(const Mapped&) = delete;

  bool readable() const { return readable_; }
  std::span<const std::uint8_t> bytes() const { return {data_, data_ != nullptr ? size_ : 0}; }

 private:
  const std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
  bool readable_ = false;
};

}  // namespace

std::string first_issue_fault(const std::string& path) {
  const Mapped file(path);
  if (!file.readable()) return {};
  const authoring::ReadResult read = authoring::read_issue(file.bytes());
  return read.faults.empty() ? std::string() : authoring::printable(read.faults.front());
}

}  // namespace app
