/*
 * Starts the program under test through the shared process helper, and builds a folder holding a
 * generated issue for it to open.
 */
#include "tests/platform/run_quirvan.h"

#include "authoring/issue_file.h"
#include "authoring/midi.h"

namespace pc::testing {

Run run_quirvan(const std::vector<std::string>& args, const std::filesystem::path& dir,
                const std::string& input, const std::string& display) {
  return support::run_program(QUIRVAN_BINARY, args, dir, input, display);
}

std::filesystem::path issue_dir(const std::string& name) {
  const auto dir = support::fresh_dir("e2e_" + name);
  authoring::Issue issue;
  const authoring::Bytes blip(200, 0x90);
  issue.sounds = {blip, blip, blip, blip, blip};
  // FF 2F 00 is the standard MIDI end-of-track event, so the sequence ends without a note.
  const auto silence = authoring::xmi_from_sequences({{0xFF, 0x2F, 0x00}});
  issue.music.fill(silence);
  issue.title.assign(640 * 480, 0);
  // Row 240 starts at 240 * 640 = 153600, so the line covers indexes 153700 to 154139.
  for (int x = 100; x < 540; ++x) issue.title[static_cast<std::size_t>(240 * 640 + x)] = 255;
  issue.phrases = {"Una frase.", "Otra frase."};
  issue.sections = {{"Primera", "Hola.\n", 1, 0}, {"Segunda", "Chau.\n", 2, 9}};
  write_file(dir / "QUIRVAN1.DAT", authoring::write_issue(issue));
  return dir;
}

}  // namespace pc::testing
