// SoundFont 2 files (SF2, and SF3 with its Ogg Vorbis samples), read whole
// and cut into one small SoundFont per preset: the preset's zones, the
// instruments they name and the samples those name, nothing else, so that a
// synthesizer given the small file plays that preset as it did from the
// whole one.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace soundfont {

// The file is not a SoundFont this reader understands; what() says where.
class FormatError : public std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct Preset {
  std::string name;
  int bank = 0;
  int program = 0;
};

class SoundFont {
 public:
  // Reads and checks every reference between the file's records.
  explicit SoundFont(std::vector<std::uint8_t> bytes);

  // In the file's order.
  const std::vector<Preset>& presets() const { return presets_; }
  // A valid SoundFont holding preset `index` alone, its INFO as in this file.
  std::vector<std::uint8_t> extract(std::size_t index) const;

 private:
  struct Span {
    std::size_t at = 0;
    std::size_t size = 0;
  };
  struct PresetHeader {
    std::array<std::uint8_t, 20> name{};
    std::uint16_t program = 0, bank = 0, bag = 0;
    std::uint32_t library = 0, genre = 0, morphology = 0;
  };
  struct Bag {
    std::uint16_t generator = 0, modulator = 0;
  };
  struct Generator {
    std::uint16_t kind = 0, amount = 0;
  };
  using Modulator = std::array<std::uint8_t, 10>;  // copied as it is: no index in it
  struct InstrumentHeader {
    std::array<std::uint8_t, 20> name{};
    std::uint16_t bag = 0;
  };
  struct SampleHeader {
    std::array<std::uint8_t, 20> name{};
    std::uint32_t start = 0, end = 0, loop_start = 0, loop_end = 0, rate = 0;
    std::uint8_t pitch = 0;
    std::int8_t correction = 0;
    std::uint16_t link = 0, type = 0;
  };
  // One level of the hierarchy: zones (bags) with their generators and modulators.
  struct Zones {
    std::vector<Bag> bags;
    std::vector<Generator> generators;
    std::vector<Modulator> modulators;
  };

  void read_pdta(Span list);
  void check_zones(const Zones& zones, std::size_t first_bag, std::size_t end_bag,
                   std::uint16_t reference, std::size_t targets, const char* what) const;

  std::vector<std::uint8_t> bytes_;
  Span info_;  // the whole LIST INFO chunk, header included
  Span smpl_;
  Span sm24_;
  bool has_sm24_ = false;
  std::vector<PresetHeader> preset_headers_;  // the terminal record included
  Zones preset_zones_;
  std::vector<InstrumentHeader> instruments_;  // the terminal record included
  Zones instrument_zones_;
  std::vector<SampleHeader> samples_;  // without the terminal record
  std::vector<Preset> presets_;
};

}  // namespace soundfont
