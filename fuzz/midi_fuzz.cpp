// Standard MIDI files to XMI: what the converter makes parses, counts the
// sequences it was made of, and passes the checks of an issue file (unless
// it never waits, which the tool refuses as check does).
#include <algorithm>
#include <stdexcept>

#include "authoring/issue_file.h"
#include "authoring/midi.h"
#include "authoring/xmi.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::vector<std::uint8_t>> sequences;
  try {
    sequences = authoring::xmi_events_from_smf({data, size}, "fuzz.mid");
  } catch (const std::runtime_error&) {
    return 0;  // refused in words
  }
  fuzz::check(!sequences.empty(), "a converted file without sequences");
  const std::vector<std::uint8_t> image = authoring::xmi_from_sequences(sequences);
  const authoring::XmiImage parsed = authoring::parse_xmi(image);
  fuzz::check(parsed.error.empty(), "the converted image does not parse");
  fuzz::check(parsed.sequences.size() == sequences.size(), "the image lost sequences");
  fuzz::check(parsed.info_count == static_cast<int>(sequences.size()), "INFO miscounts");
  for (std::size_t k = 0; k < sequences.size(); ++k) {
    const auto& events = parsed.sequences[k].events;
    fuzz::check(std::equal(sequences[k].begin(), sequences[k].end(), events.begin(),
                           events.begin() + static_cast<std::ptrdiff_t>(sequences[k].size())),
                "a sequence changed in the image");
  }
  if (image.size() > 0xFFFF) return 0;  // the tool refuses it: over what the viewer loads
  const std::vector<authoring::XmiPlayNote> notes = authoring::play_through_xmi(image);
  const bool never_waits = std::any_of(notes.begin(), notes.end(),
                                       [](const authoring::XmiPlayNote& n) { return n.fault; });

  // An issue with this music and one section playing each sequence.
  authoring::Issue issue;
  issue.sounds = {{1}, {1}, {1}, {1}, {1}};
  issue.music[0] = image;
  issue.title.assign(640 * 480, 0);
  issue.phrases = {"x"};
  for (std::size_t k = 0; k < std::min<std::size_t>(sequences.size(), 128); ++k) {
    if (k == 9) continue;  // sequence 9 means none
    issue.sections.push_back({"s", "a", 0, static_cast<std::int8_t>(k)});
  }
  if (issue.sections.empty()) issue.sections.push_back({"s", "a", 0, 9});
  const authoring::ReadResult read = authoring::read_issue(authoring::write_issue(issue));
  fuzz::check(read.faults.empty() != never_waits,
              "check and the play-through disagree on the converted music");
  return 0;
}
