// The music driver's XMI parser and sequencer, and the authoring XMI reader:
// every sequence registered, started and run for a few thousand intervals and
// played through as the tools survey it, which must find what playing found;
// where the image reads cleanly, both readers count the same sequences.
#include <algorithm>
#include <vector>

#include "authoring/xmi.h"
#include "fuzz/fuzz_support.h"
#include "platform/audio/midi_out.h"
#include "platform/audio/sequencer.h"
#include "platform/audio/xmi_parser.h"

namespace {

// Checks what reaches the synthesizer: status bytes stay status bytes.
class CheckedOut final : public audio::MidiOut {
 public:
  void send(std::uint8_t status, std::uint8_t d1, std::uint8_t d2) override {
    fuzz::check(status >= 0x80 && status < 0xF0, "a non-channel status reached the synth");
    fuzz::check(d1 < 0x80 && d2 < 0x80, "a data byte of 80h or more reached the synth");
  }
  void render(float* out, std::size_t frames) override { std::fill_n(out, 2 * frames, 0.0f); }
};

constexpr std::size_t kIntervals = 3000;
constexpr std::size_t kFramesPerInterval = 368;  // 44,100 / 120, rounded up
constexpr std::size_t kMaxSequencesPlayed = 16;
constexpr std::uint64_t kSurveyEvents = 1 << 16;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<audio::xmi::Sequence> sequences = audio::xmi::parse_image(data, size);
  for (const auto& s : sequences) {
    fuzz::check(!s.empty() && s.back().kind == audio::xmi::Event::Kind::end,
                "a sequence does not end with its end event");
  }
  const authoring::XmiImage image = authoring::parse_xmi({data, size});
  if (image.error.empty()) {
    fuzz::check(image.sequences.size() == sequences.size(),
                "the two readers count different sequences");
  }

  std::vector<audio::Sequencer::Survey> surveys;
  for (std::size_t n = 0; n < std::min(sequences.size(), kMaxSequencesPlayed); ++n) {
    surveys.push_back(audio::Sequencer::survey(sequences[n], kSurveyEvents));
  }

  CheckedOut out;
  audio::Sequencer sequencer(out);
  const std::size_t count = sequences.size();
  sequencer.load(std::move(sequences));
  std::vector<float> buffer(2 * kFramesPerInterval * 100);
  for (std::size_t n = 0; n <= std::min(count, kMaxSequencesPlayed); ++n) {
    sequencer.start(static_cast<std::uint16_t>(n));  // one past the last too: stays silent
    for (std::size_t done = 0; done < kIntervals && sequencer.status() == audio::kStatusPlaying;
         done += 100) {
      sequencer.render(buffer.data(), buffer.size() / 2);
    }
    if (n == count) fuzz::check(sequencer.status() == audio::kStatusStopped, "played nothing");
    if (n >= surveys.size()) continue;
    // The survey stops at its first repeat, after which nothing new can happen.
    const audio::Sequencer::Survey& survey = surveys[n];
    if (sequencer.ran_away()) {
      fuzz::check(survey.runaway.has_value() || !survey.complete,
                  "the survey missed where playing ran away");
    }
    if (survey.runaway && *survey.runaway + 1 < kIntervals) {
      fuzz::check(sequencer.ran_away(), "the survey ran away where playing did not");
    }
  }
  return 0;
}
