// The sound converter, on any file libsndfile reads: refused in words, or at
// most 65,535 samples.
#include <stdexcept>

#include "authoring/sound.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  static fuzz::ScratchCleaner cleaner;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // libsndfile reads by name; the extension picks nothing, the header does.
  const std::filesystem::path path = fuzz::scratch() / "in.snd";
  fuzz::write_bytes(path, {data, size});
  try {
    const std::vector<std::uint8_t> samples = authoring::convert_sound(path.string());
    fuzz::check(!samples.empty() && samples.size() <= authoring::kMaxSoundSamples,
                "a sound outside 1 to 65535 samples");
  } catch (const std::runtime_error&) {
  }
  return 0;
}
