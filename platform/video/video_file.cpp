/*
 * Picks a container by a file's name, gets an encoder from a module found at run time, and
 * forwards pictures and sound to it. The search for the module's entry runs once in the process,
 * and its outcome, good or bad, serves every later request. A VideoFile makes its encoder at the
 * first open that needs one and keeps it for the files after; open_ decides whether calls reach
 * it, so what comes before a successful open or after a close is dropped.
 */
#include "platform/video/video_file.h"

#include <dlfcn.h>

#include <filesystem>
#include <utility>

#include "i18n/translate.h"
#include "platform/log.h"

namespace pc {
namespace {

constexpr const char* kModuleName = "quirvan-video.so";

struct Kind {
  std::string_view extension;
  VideoContainer container;
};
constexpr Kind kKinds[] = {{".mkv", VideoContainer::matroska},
                           {".mp4", VideoContainer::mp4},
                           {".webm", VideoContainer::webm}};

// Changes ASCII letters only, so the result does not depend on the locale and the bytes of a UTF-8
// name stay whole.
std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// lib/quirvan/ beside the installed bin/; in the build tree, build/lib/quirvan/.
std::filesystem::path module_path() {
  namespace fs = std::filesystem;
  std::error_code error;
  const fs::path program = fs::read_symlink("/proc/self/exe", error);
  // A bare name, without a slash, leaves the search to the loader's own library paths.
  if (error) return kModuleName;
  const fs::path installed =
      (program.parent_path() / QUIRVAN_BIN_TO_LIB / "quirvan" / kModuleName).lexically_normal();
  if (fs::exists(installed, error)) return installed;
  // Returned without a check: if nothing is there either, dlopen fails and its message carries
  // this path.
  return (program.parent_path().parent_path() / "lib" / "quirvan" / kModuleName).lexically_normal();
}

const VideoHost kHost = {verbose, library_message};

// The module's entry: linked into this program (the tests), or loaded once;
// null with the loader's reason when it cannot be had.
MakeVideoEncoder encoder_factory(std::string& why) {
  static std::string failure;
  // The lambda runs on the first call only. `failure` is static too, so that later calls give the
  // same reason with the same null.
  static const MakeVideoEncoder factory = [] {
    if (void* linked = dlsym(RTLD_DEFAULT, kMakeVideoEncoder))
      return reinterpret_cast<MakeVideoEncoder>(linked);
    const std::filesystem::path path = module_path();
    // RTLD_NOW resolves the module's functions here, so a missing one is reported now and not in
    // the middle of a video. The handle is never closed, which keeps the encoder's code mapped.
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
      const char* reason = dlerror();
      failure = i18n::format(_("the video module %s cannot be loaded (%s)"), path.c_str(),
                             reason != nullptr ? reason : "");
      return MakeVideoEncoder{};
    }
    return reinterpret_cast<MakeVideoEncoder>(dlsym(module, kMakeVideoEncoder));
  }();
  why = failure;
  return factory;
}

}  // namespace

std::optional<VideoContainer> video_container_for(std::string_view path) {
  const std::string name = lower(path);
  // The name must be longer than the extension: "A.MP4" gives mp4, ".mp4" alone gives none.
  for (const Kind& k : kKinds)
    if (name.size() > k.extension.size() && name.ends_with(k.extension)) return k.container;
  return std::nullopt;
}

VideoFile::VideoFile() = default;
VideoFile::~VideoFile() = default;

bool VideoFile::open(const std::string& path, int scale, int threads, std::uint64_t start_cycle,
                     std::string& error) {
  // One encoder serves one file at a time, so a file still open ends where the new one starts.
  if (open_) close(start_cycle, error);
  const std::optional<VideoContainer> container = video_container_for(path);
  if (!container) {
    error = i18n::format(_("%s: a video file's name ends in .mkv, .mp4 or .webm"), path.c_str());
    return false;
  }
  if (!encoder_) {
    std::string why;
    const MakeVideoEncoder make = encoder_factory(why);
    if (make == nullptr) {
      error = i18n::format(_("cannot make %s: %s"), path.c_str(), why.c_str());
      return false;
    }
    encoder_.reset(make(&kHost));
  }
  open_ = encoder_->open(path, *container, scale, threads, start_cycle, error);
  return open_;
}

bool VideoFile::is_open() const {
  return open_;
}

void VideoFile::show(const ScreenPicture& picture, std::uint64_t cycle) {
  if (open_) encoder_->show(picture, cycle);
}

void VideoFile::pass(std::uint64_t cycle) {
  if (open_) encoder_->pass(cycle);
}

void VideoFile::play(const float* interleaved, std::size_t frames) {
  if (open_) encoder_->play(interleaved, frames);
}

bool VideoFile::close(std::uint64_t end_cycle, std::string& error) {
  if (!open_) return true;
  // Cleared before the encoder finishes, so a close that fails still leaves the file closed, and a
  // second close returns true without reaching the encoder.
  open_ = false;
  return encoder_->close(end_cycle, error);
}

std::uint64_t VideoFile::frames_written() const {
  // The encoder outlives close, which is why the last file's count can still be read; before the
  // first encoder it is 0.
  return encoder_ ? encoder_->frames_written() : 0;
}

}  // namespace pc
