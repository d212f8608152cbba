// quirvan-soundfont-split: cuts a General MIDI SoundFont into one small
// SoundFont per preset, with an index, so that the web page fetches only the
// instruments an issue plays.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "tools/soundfont/soundfont.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kUsage =
    "usage: quirvan-soundfont-split SOUNDFONT DIR\n"
    "\n"
    "Writes one SoundFont per preset of SOUNDFONT (SF2 or SF3) into DIR, named\n"
    "BANK-PROGRAM.sf2 (000-038.sf2, 128-000.sf2), and DIR/index.json listing\n"
    "them: {\"soundfont\": NAME, \"presets\": [{\"bank\", \"program\", \"name\",\n"
    "\"file\", \"bytes\"}]}. Each holds its preset's zones, instruments and\n"
    "samples as SOUNDFONT has them, so a synthesizer plays it the same.\n"
    "Where two presets share a bank and program, the first is kept, as\n"
    "FluidSynth would play it.\n";

// Each number is padded to at least three digits, so bank 0 and program 38 give 000-038.sf2. The
// longest pair of ints needs 28 bytes with the final 0, so 32 hold any.
std::string file_name(int bank, int program) {
  char name[32];
  std::snprintf(name, sizeof name, "%03d-%03d.sf2", bank, program);
  return name;
}

std::vector<std::uint8_t> read_all(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error(path.string() + ": cannot be read");
  // Stream buffer iterators take each byte as it is, where formatted reading would skip
  // whitespace. An empty file gives an empty vector, which the SoundFont constructor has to judge.
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_all(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  // The flush pushes buffered bytes out before the test, so a full disk is reported here; left to
  // the destructor, that failure would go unseen.
  if (!out.flush()) throw std::runtime_error(path.string() + ": cannot be written");
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (!args.empty() && (args[0] == "--help" || args[0] == "-h")) {
    std::cout << kUsage;
    return 0;
  }
  // Wrong usage returns 2 with the text on stderr; a failure during the work returns 1.
  if (args.size() != 2) {
    std::cerr << "quirvan-soundfont-split: a SoundFont and a folder are needed\n" << kUsage;
    return 2;
  }
  const fs::path input = args[0];
  const fs::path dir = args[1];
  try {
    // The whole file is parsed before the folder is made, so a malformed SoundFont leaves no
    // folder behind.
    const soundfont::SoundFont font(read_all(input));
    fs::create_directories(dir);
    nlohmann::json presets = nlohmann::json::array();
    std::map<std::pair<int, int>, std::string> kept;
    for (std::size_t i = 0; i < font.presets().size(); ++i) {
      const soundfont::Preset& p = font.presets()[i];
      const std::string name = file_name(p.bank, p.program);
      // emplace leaves an existing entry alone and returns false, so kept still has the first
      // preset's name for the message. Without the skip, the later preset would overwrite the
      // first one's file, since both get the same name.
      if (!kept.emplace(std::pair{p.bank, p.program}, p.name).second) {
        std::cerr << "quirvan-soundfont-split: " << input.string() << ": '" << p.name
                  << "' has the bank and program of '" << kept[{p.bank, p.program}]
                  << "'; the first is kept\n";
        continue;
      }
      const std::vector<std::uint8_t> bytes = font.extract(i);
      write_all(dir / name, bytes);
      presets.push_back({{"bank", p.bank},
                         {"program", p.program},
                         {"name", p.name},
                         {"file", name},
                         {"bytes", bytes.size()}});
    }
    const nlohmann::json index = {{"soundfont", input.filename().string()}, {"presets", presets}};
    const std::string text = index.dump(1) + "\n";
    // Written last: if a preset fails, the exception skips this line and no index lists a partial
    // set.
    write_all(dir / "index.json", std::vector<std::uint8_t>(text.begin(), text.end()));
  } catch (const std::exception& e) {
    std::cerr << "quirvan-soundfont-split: " << input.string() << ": " << e.what() << "\n";
    return 1;
  }
  return 0;
}
