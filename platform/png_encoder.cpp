/*
 * Checks an image, encodes it with libspng into memory and, for write, puts the bytes on disk.
 * Both public functions go through encode_bytes, which runs fault first, so libspng is handed only
 * sizes, depths and palettes that agree. A failure travels up as a bare reason, and encode or
 * write wraps it in a translated message. The disk is touched only once the whole PNG is in
 * memory, so a refused image leaves the target as it was.
 */
#include "platform/png_encoder.h"

#include <fcntl.h>
#include <spng.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>

#include "i18n/translate.h"

namespace pc::png {
namespace {

// Lets unique_ptr free the libspng context on every return path of encode_bytes.
struct ContextFree {
  void operator()(spng_ctx* c) const { spng_ctx_free(c); }
};

// Samples per pixel, from which fault works out the row size; a palette index counts as one
// sample.
int channels(Colour colour) {
  switch (colour) {
    case Colour::rgb:
      return 3;
    case Colour::rgba:
      return 4;
    case Colour::indexed:
    case Colour::grey:
      return 1;
  }
  return 1;
}

std::uint8_t colour_type(Colour colour) {
  switch (colour) {
    case Colour::grey:
      return SPNG_COLOR_TYPE_GRAYSCALE;
    case Colour::rgb:
      return SPNG_COLOR_TYPE_TRUECOLOR;
    case Colour::rgba:
      return SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
    case Colour::indexed:
      return SPNG_COLOR_TYPE_INDEXED;
  }
  return SPNG_COLOR_TYPE_INDEXED;
}

// What does not hold together in the image, or "".
std::string fault(const Image& image) {
  const std::string size = std::to_string(image.width) + " x " + std::to_string(image.height);
  if (image.width <= 0 || image.height <= 0) return "a picture of " + size + " pixels";
  const bool small_samples = image.colour == Colour::indexed || image.colour == Colour::grey;
  const int depth = image.bit_depth;
  // Depth 8 suits every kind, while 1, 2 and 4 pass only with one sample a pixel: grey at 4 is
  // accepted, rgb at 4 is refused.
  if (depth != 8 && !(small_samples && (depth == 1 || depth == 2 || depth == 4))) {
    return std::to_string(depth) + " bits a sample";
  }
  // Both sizes are known to be positive here, so the casts keep their values. Widening before
  // multiplying matters: even the largest int width and height at four bytes a pixel stay below
  // 2^64.
  const std::uint64_t row_bits = static_cast<std::uint64_t>(image.width) *
                                 static_cast<std::uint64_t>(channels(image.colour)) *
                                 static_cast<std::uint64_t>(depth);
  // Each row is rounded up to whole bytes before the height multiplies it: 10 pixels at 1 bit take
  // 2 bytes, so 3 rows need 6, not the 4 that 30 packed bits would fill.
  const std::uint64_t bytes = (row_bits + 7) / 8 * static_cast<std::uint64_t>(image.height);
  if (image.pixels.size() != bytes) {
    return size + " pixels need " + std::to_string(bytes) + " bytes, not " +
           std::to_string(image.pixels.size());
  }
  if (image.colour != Colour::indexed) {
    if (!image.palette.empty() || !image.alpha.empty()) return "a palette without indexed pixels";
    return "";
  }
  // The palette may not outgrow what an index can reach: 16 colours at depth 4, 256 at depth 8.
  const std::size_t most = std::min<std::size_t>(256, std::size_t{1} << depth);
  if (image.palette.empty() || image.palette.size() > most) {
    return "a palette of " + std::to_string(image.palette.size()) + " colours (1 to " +
           std::to_string(most) + ")";
  }
  if (image.alpha.size() > image.palette.size()) {
    return "opacity for " + std::to_string(image.alpha.size()) + " of " +
           std::to_string(image.palette.size()) + " colours";
  }
  return "";
}

// The file's bytes, or false with the bare reason.
bool encode_bytes(const Image& image, std::vector<std::uint8_t>& png, std::string& why) {
  // An empty reason means the image passed, so a successful call also clears whatever the caller's
  // string held.
  why = fault(image);
  if (!why.empty()) return false;
  std::unique_ptr<spng_ctx, ContextFree> ctx(spng_ctx_new(SPNG_CTX_ENCODER));
  if (!ctx) {
    why = std::strerror(ENOMEM);
    return false;
  }
  // Zeroed fields stand for PNG's standard compression and filter methods and no interlacing.
  spng_ihdr header{};
  header.width = static_cast<std::uint32_t>(image.width);
  header.height = static_cast<std::uint32_t>(image.height);
  header.bit_depth = static_cast<std::uint8_t>(image.bit_depth);
  header.color_type = colour_type(image.colour);
  // From here each step runs only while status is 0, so the first error is the one that
  // spng_strerror reports below.
  int status = spng_set_option(ctx.get(), SPNG_ENCODE_TO_BUFFER, 1);
  if (status == 0) status = spng_set_ihdr(ctx.get(), &header);
  if (status == 0 && image.colour == Colour::indexed) {
    spng_plte palette{};
    palette.n_entries = static_cast<std::uint32_t>(image.palette.size());
    // fault has capped the palette at 256 colours, which is what the fixed array in spng_plte
    // holds; the opacity copy below relies on the same cap.
    for (std::size_t i = 0; i < image.palette.size(); ++i) {
      palette.entries[i].red = image.palette[i].r;
      palette.entries[i].green = image.palette[i].g;
      palette.entries[i].blue = image.palette[i].b;
    }
    status = spng_set_plte(ctx.get(), &palette);
    if (status == 0 && !image.alpha.empty()) {
      spng_trns opacity{};
      opacity.n_type3_entries = static_cast<std::uint32_t>(image.alpha.size());
      std::copy(image.alpha.begin(), image.alpha.end(), opacity.type3_alpha);
      status = spng_set_trns(ctx.get(), &opacity);
    }
  }
  // SPNG_FMT_PNG says that the pixels are already packed as the header describes, so nothing is
  // converted. Finalizing also writes the closing chunk, without which the buffer would be no
  // complete file.
  if (status == 0) {
    // The encoder only reads the pixels, though its interface takes them writable.
    status = spng_encode_image(ctx.get(), const_cast<std::uint8_t*>(image.pixels.data()),
                               image.pixels.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE);
  }
  std::size_t length = 0;
  // After an earlier error the buffer is not asked for, and status keeps that error; otherwise the
  // call sets status itself when it fails.
  void* buffer = status == 0 ? spng_get_png_buffer(ctx.get(), &length, &status) : nullptr;
  if (buffer == nullptr) {
    why = spng_strerror(status);
    return false;
  }
  const auto* bytes = static_cast<const std::uint8_t*>(buffer);
  png.assign(bytes, bytes + length);
  // libspng hands over ownership of the buffer, so it is freed here once copied.
  std::free(buffer);
  return true;
}

// Writes the whole of `bytes` to `fd` and closes it; 0, or the errno.
int write_and_close(int fd, const std::vector<std::uint8_t>& bytes) {
  int failure = 0;
  // A write may take only part: if 60 of 100 bytes go out, the next round starts at byte 60 with
  // 40 left. An interrupted call (EINTR) changes nothing and is simply tried again.
  for (std::size_t done = 0; done < bytes.size() && failure == 0;) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n < 0 && errno != EINTR) {
      failure = errno;
    } else if (n == 0) {
      // Zero bytes written sets no errno, and retrying could loop forever, so it counts as an I/O
      // error.
      failure = EIO;
    }
  }
  // Closing can report a write error that came late, so it counts as a failure, but an earlier
  // errno takes precedence.
  if (close(fd) != 0 && failure == 0) failure = errno;
  return failure;
}

// Port: a file is written under a name of its own beside it and takes its
// name only when it is whole, so that a failed write (a full disk) leaves
// nothing behind, not a file cut short. What is there and is no file (a
// device, a pipe) is written as it is: it must never be replaced. The
// system's reason, or nullptr.
const char* write_whole(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::path target(path);
  // The rename below would replace a link itself, so a link to an existing file is followed first
  // and the file behind it is replaced.
  if (fs::is_symlink(fs::symlink_status(target, ec))) {
    const fs::path real = fs::weakly_canonical(target, ec);
    if (!ec) target = real;
  }
  const fs::file_status there = fs::status(target, ec);
  // A directory comes this way too, and the open then fails with the system's reason.
  if (fs::exists(there) && !fs::is_regular_file(there)) {
    const int fd = open(target.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0) return std::strerror(errno);
    const int failure = write_and_close(fd, bytes);
    return failure == 0 ? nullptr : std::strerror(failure);
  }
  // The process id keeps two processes apart and this counter two writes in one process: shot.png
  // might go through .shot.png.1234-0.part.
  static std::atomic<unsigned> made{0};
  std::string temporary;
  int fd = -1;
  for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
    // Hidden, so that a file manager never shows it.
    temporary =
        (target.parent_path() / ("." + target.filename().string() + "." + std::to_string(getpid()) +
                                 "-" + std::to_string(made++) + ".part"))
            .string();
    fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    // O_EXCL refuses a name already in use, and only that case is worth another name; any other
    // error would come back each time.
    if (fd < 0 && errno != EEXIST) return std::strerror(errno);
  }
  if (fd < 0) return std::strerror(EEXIST);
  int failure = write_and_close(fd, bytes);
  // The temporary file sits in the target's own directory because a rename cannot cross file
  // systems. It comes after a successful close, so late write errors still prevent the
  // replacement.
  if (failure == 0 && std::rename(temporary.c_str(), target.c_str()) != 0) failure = errno;
  if (failure == 0) return nullptr;
  // The errno is already saved in failure, so unlink cannot disturb the reason returned.
  unlink(temporary.c_str());
  return std::strerror(failure);
}

}  // namespace

bool encode(const Image& image, std::vector<std::uint8_t>& png, std::string& error) {
  if (encode_bytes(image, png, error)) return true;
  // error brings the bare reason in and takes the full message out.
  error = i18n::format(_("cannot make a PNG: %s"), error.c_str());
  return false;
}

bool write(const std::string& path, const Image& image, std::string& error) {
  std::vector<std::uint8_t> png;
  if (!encode_bytes(image, png, error)) {
    error = i18n::format(_("cannot write %s: %s"), path.c_str(), error.c_str());
    return false;
  }
  const char* why = write_whole(path, png);
  if (why != nullptr) {
    error = i18n::format(_("cannot write %s: %s"), path.c_str(), why);
    return false;
  }
  return true;
}

}  // namespace pc::png
