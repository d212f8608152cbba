// quirvan-soundfont-split against the SoundFont it cuts: FluidSynth, given a
// preset's own small file, plays the same notes to the same samples as with
// the whole SoundFont loaded, for every preset of the web page's SoundFont
// (SF2) and of the desktop's (SF3); and the sample issue's music, played with
// only the files the page fetches for it, sounds as with the whole one.
#include <fluidsynth.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <nlohmann/json.hpp>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "authoring/issue_file.h"
#include "platform/audio/fluid_midi.h"
#include "platform/audio/selections.h"
#include "platform/audio/sequencer.h"
#include "platform/audio/xmi_parser.h"
#include "tests/support/tool_test.h"
#include "tools/soundfont/soundfont.h"

namespace fs = std::filesystem;

namespace {

constexpr int kRate = 44100;
constexpr const char* kWebSoundFont = "/usr/share/sounds/sf2/TimGM6mb.sf2";
constexpr const char* kDesktopSoundFont = "/usr/share/sounds/sf3/FluidR3Mono_GM.sf3";

std::vector<std::uint8_t> read_all(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A FluidSynth as the viewer sets it up (its gain, reverb and chorus, one
// core), pulled for samples.
class Fluid : public audio::MidiOut {
 public:
  Fluid() {
    fluid_set_log_function(FLUID_WARN, nullptr, nullptr);
    fluid_set_log_function(FLUID_INFO, nullptr, nullptr);
    settings_ = new_fluid_settings();
    fluid_settings_setnum(settings_, "synth.sample-rate", kRate);
    fluid_settings_setnum(settings_, "synth.gain", 0.5);
    fluid_settings_setint(settings_, "synth.cpu-cores", 1);
    // Only the instruments played are read, as the viewer reads them.
    fluid_settings_setint(settings_, "synth.dynamic-sample-loading", 1);
    fluid_settings_setint(settings_, "synth.reverb.active", 1);
    fluid_settings_setint(settings_, "synth.chorus.active", 1);
    synth_ = new_fluid_synth(settings_);
  }
  ~Fluid() override {
    delete_fluid_synth(synth_);
    delete_fluid_settings(settings_);
  }
  Fluid(const Fluid&) = delete;
  Fluid& operator=(const Fluid&) = delete;

  int load(const fs::path& file) { return fluid_synth_sfload(synth_, file.c_str(), 1); }
  void unload(int id) { fluid_synth_sfunload(synth_, id, 1); }
  fluid_synth_t* synth() { return synth_; }

  void send(std::uint8_t status, std::uint8_t d1, std::uint8_t d2) override {
    audio::send_to_fluidsynth(synth_, status, d1, d2);
  }
  void render(float* out, std::size_t frames) override {
    fluid_synth_write_float(synth_, static_cast<int>(frames), out, 0, 2, out, 1, 2);
  }
  std::vector<float> render_seconds(double seconds) {
    std::vector<float> out(2 * static_cast<std::size_t>(seconds * kRate));
    render(out.data(), out.size() / 2);
    return out;
  }

 private:
  fluid_settings_t* settings_ = nullptr;
  fluid_synth_t* synth_ = nullptr;
};

// Where two renders first differ, in words; empty when they are the same.
std::string first_difference(const std::vector<float>& a, const std::vector<float>& b) {
  if (a.size() != b.size()) return "lengths differ";
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i]) {
      return "frame " + std::to_string(i / 2) + ": " + std::to_string(a[i]) + " against " +
             std::to_string(b[i]);
    }
  }
  return {};
}

bool audible(const std::vector<float>& out) {
  for (const float v : out) {
    if (std::fabs(v) > 1e-3f) return true;
  }
  return false;
}

std::string file_name(int bank, int program) {
  char name[32];
  std::snprintf(name, sizeof name, "%03d-%03d.sf2", bank, program);
  return name;
}

// The whole SoundFont, and which of its presets to take: every one, or those
// whose program is a multiple of `programs` (the drum kits among them) where
// opening the whole file is dear (the desktop's SF3: a fifth of a second).
struct Whole {
  const char* path;
  int programs;
};

class SoundFontSplit : public support::ToolTest, public ::testing::WithParamInterface<Whole> {
 protected:
  SoundFontSplit() : ToolTest(SOUNDFONT_SPLIT, "soundfont_split_") {}
};

// Each preset's notes in a fresh synthesizer with the whole SoundFont and in
// another with the preset's own file, so that nothing played before (a
// voice's leftovers, the reverb's memory) plays into either.
TEST_P(SoundFontSplit, EveryPresetPlaysAsInTheWholeSoundFont) {
  const fs::path whole = GetParam().path;
  if (!fs::exists(whole)) GTEST_SKIP() << whole << " is not installed (scripts/setup.sh)";
  const soundfont::SoundFont font(read_all(whole));
  ASSERT_GT(font.presets().size(), 100u);

  std::size_t tried = 0, heard = 0;
  for (std::size_t i = 0; i < font.presets().size(); ++i) {
    const soundfont::Preset& p = font.presets()[i];
    if (p.program % GetParam().programs != 0) continue;
    const fs::path small = dir_ / "preset.sf2";
    const std::vector<std::uint8_t> bytes = font.extract(i);
    std::ofstream(small, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    const bool drums = p.bank == audio::kDrumBank;
    const int channel = drums ? audio::kDrumChannel : 0;
    std::vector<std::vector<float>> renders;
    for (const fs::path& file : {whole, small}) {
      Fluid fluid;
      ASSERT_NE(fluid.load(file), FLUID_FAILED) << p.name << ": FluidSynth does not load " << file;
      fluid.send(0xB0 | channel, 0, static_cast<std::uint8_t>(drums ? 0 : p.bank));
      fluid.send(0xC0 | channel, static_cast<std::uint8_t>(p.program), 0);
      // Low, middle and high notes (a kit's bass drum, snare and hats among them).
      for (const int key :
           drums ? std::vector<int>{36, 38, 42, 46, 49} : std::vector<int>{36, 60, 84}) {
        fluid.send(0x90 | channel, static_cast<std::uint8_t>(key), 100);
      }
      std::vector<float> out = fluid.render_seconds(0.3);
      fluid_synth_all_notes_off(fluid.synth(), channel);
      const std::vector<float> tail = fluid.render_seconds(0.2);
      out.insert(out.end(), tail.begin(), tail.end());
      renders.push_back(std::move(out));
    }
    EXPECT_EQ(first_difference(renders[0], renders[1]), "")
        << "preset " << p.bank << ":" << p.program << " " << p.name;
    ++tried;
    if (audible(renders[0])) ++heard;
  }
  // Not silence compared with silence: nearly every preset sounds.
  EXPECT_GT(heard, tried * 9 / 10);
}

INSTANTIATE_TEST_SUITE_P(SoundFonts, SoundFontSplit,
                         ::testing::Values(Whole{kWebSoundFont, 1}, Whole{kDesktopSoundFont, 16}),
                         [](const ::testing::TestParamInfo<Whole>& p) {
                           return std::string(p.index == 0 ? "sf2_of_the_page_every_preset"
                                                           : "sf3_of_the_desktop_one_in_16");
                         });

class SampleMusic : public support::ToolTest {
 protected:
  SampleMusic() : ToolTest(SOUNDFONT_SPLIT, "soundfont_sample_") {}
};

// The sample issue's songs, each for a while from its start, through the
// viewer's own sequencer: with the whole SoundFont, and with only the files
// of the presets they select (and of program 0 where a channel plays without
// choosing one), as the page fetches them.
TEST_F(SampleMusic, PlaysWithTheFilesThePageFetchesAsWithTheWholeSoundFont) {
  if (!fs::exists(kWebSoundFont)) GTEST_SKIP() << kWebSoundFont << " is not installed";
  const support::Outcome split = run({kWebSoundFont, at("soundfont")});
  ASSERT_EQ(split.status, 0) << split.err;
  const authoring::ReadResult read = authoring::read_issue(read_all(SAMPLE_ISSUE));
  std::size_t songs = 0;
  for (const authoring::Bytes& image : read.issue.music) {
    if (image.empty()) continue;
    const std::vector<audio::xmi::Sequence> sequences =
        audio::xmi::parse_image(image.data(), image.size());
    const audio::Selections wanted = audio::selections_of(sequences);
    Fluid from_whole;
    Fluid from_split;
    ASSERT_NE(from_whole.load(kWebSoundFont), FLUID_FAILED);
    std::set<std::pair<int, int>> presets = wanted.presets;
    for (int channel = 0; channel < 16; ++channel) {
      if (wanted.plays_unprogrammed[static_cast<std::size_t>(channel)])
        presets.insert({channel == audio::kDrumChannel ? audio::kDrumBank : 0, 0});
    }
    for (const auto& [bank, program] : presets) {
      const fs::path file = dir_ / "soundfont" / file_name(bank, program);
      ASSERT_TRUE(fs::exists(file)) << file << ": the sample selects a preset the SoundFont lacks";
      ASSERT_NE(from_split.load(file), FLUID_FAILED) << file;
    }
    for (std::uint16_t s = 0; s < sequences.size(); ++s) {
      std::vector<std::vector<float>> renders;
      for (Fluid* fluid : {&from_whole, &from_split}) {
        fluid_synth_system_reset(fluid->synth());
        audio::Sequencer sequencer(*fluid);
        sequencer.load(sequences);
        sequencer.start(s);
        std::vector<float> out(2 * 8 * kRate);  // 8 s
        for (std::size_t at = 0; at < out.size(); at += 2 * 1024) {
          sequencer.render(out.data() + at, std::min<std::size_t>(1024, (out.size() - at) / 2));
        }
        renders.push_back(std::move(out));
      }
      EXPECT_TRUE(audible(renders[0])) << "song " << songs << " sequence " << s;
      EXPECT_EQ(first_difference(renders[0], renders[1]), "")
          << "song " << songs << " sequence " << s;
    }
    ++songs;
  }
  EXPECT_GE(songs, 3u);
}

class SplitTool : public support::ToolTest {
 protected:
  SplitTool() : ToolTest(SOUNDFONT_SPLIT, "soundfont_tool_") {}
};

// The index names each file the tool wrote, with its size, once per bank and program.
TEST_F(SplitTool, IndexListsEveryFileWritten) {
  if (!fs::exists(kWebSoundFont)) GTEST_SKIP() << kWebSoundFont << " is not installed";
  const support::Outcome outcome = run({kWebSoundFont, at("out")});
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  const nlohmann::json index = nlohmann::json::parse(read_all(path("out/index.json")));
  EXPECT_EQ(index["soundfont"], "TimGM6mb.sf2");
  std::set<std::string> listed;
  for (const auto& p : index["presets"]) {
    const std::string file = p["file"];
    EXPECT_EQ(file, file_name(p["bank"], p["program"]));
    EXPECT_EQ(fs::file_size(path("out/" + file)), p["bytes"].get<std::size_t>()) << file;
    EXPECT_TRUE(listed.insert(file).second) << file << " listed twice";
  }
  EXPECT_TRUE(listed.count("128-000.sf2") == 1 && listed.count("000-000.sf2") == 1);
  EXPECT_EQ(std::distance(fs::directory_iterator(path("out")), fs::directory_iterator()),
            static_cast<std::ptrdiff_t>(listed.size() + 1));
}

struct BadInput {
  const char* name;
  std::function<std::vector<std::uint8_t>(std::vector<std::uint8_t>)> make;  // from the whole file
  const char* says;
};
void PrintTo(const BadInput& c, std::ostream* os) {
  *os << c.name;
}

class SplitToolRefuses : public SplitTool, public ::testing::WithParamInterface<BadInput> {};

TEST_P(SplitToolRefuses, WhatIsNoSoundFontItCanRead) {
  if (!fs::exists(kWebSoundFont)) GTEST_SKIP() << kWebSoundFont << " is not installed";
  const std::vector<std::uint8_t> bytes = GetParam().make(read_all(kWebSoundFont));
  std::ofstream(path("in.sf2"), std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  const support::Outcome outcome = run({at("in.sf2"), at("out")});
  EXPECT_EQ(outcome.status, 1);
  EXPECT_NE(outcome.err.find(GetParam().says), std::string::npos) << outcome.err;
  EXPECT_FALSE(fs::exists(path("out/index.json")));
}

// The first preset zone's instrument, named past the instrument list.
std::vector<std::uint8_t> instrument_out_of_range(std::vector<std::uint8_t> b) {
  const std::string pgen = "pgen";
  const auto at = std::search(b.begin(), b.end(), pgen.begin(), pgen.end()) - b.begin() + 8;
  for (auto g = static_cast<std::size_t>(at);; g += 4) {
    if (b[g] == 41 && b[g + 1] == 0) {
      b[g + 2] = b[g + 3] = 0xFF;
      return b;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, SplitToolRefuses,
    ::testing::Values(
        BadInput{"empty", [](std::vector<std::uint8_t>) { return std::vector<std::uint8_t>{}; },
                 "not a SoundFont"},
        BadInput{"a_wave_file",
                 [](std::vector<std::uint8_t> b) {
                   std::copy_n("WAVE", 4, b.begin() + 8);
                   return b;
                 },
                 "not a SoundFont"},
        BadInput{"cut_short",
                 [](std::vector<std::uint8_t> b) {
                   b.resize(b.size() / 2);
                   return b;
                 },
                 "shorter than its RIFF header says"},
        BadInput{"a_zone_names_no_instrument", instrument_out_of_range, "preset zone"}),
    [](const ::testing::TestParamInfo<BadInput>& p) { return std::string(p.param.name); });

TEST_F(SplitTool, SaysHowToUseIt) {
  const support::Outcome help = run({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("usage: quirvan-soundfont-split SOUNDFONT DIR"), std::string::npos);
  const support::Outcome wrong = run({kWebSoundFont});
  EXPECT_EQ(wrong.status, 2);
  EXPECT_NE(wrong.err.find("a SoundFont and a folder are needed"), std::string::npos);
}

}  // namespace
