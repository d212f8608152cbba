// Issue files in memory: the resources of one issue, written to and read back
// from the file format (index, section table, complemented texts, BMP title).
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace authoring {

using Bytes = std::vector<std::uint8_t>;

constexpr int kTitleWidth = 640;
constexpr int kTitleHeight = 480;
constexpr std::size_t kIndexBytes = 1152;
constexpr std::size_t kSectionBytes = 80;
constexpr std::size_t kMaxArticleBytes = 65532;  // so that length + 4 fits in 64 KiB
constexpr std::size_t kMaxPhraseBytes = 200;     // line end included
constexpr std::size_t kMaxPhrases = 256;         // the viewer's MAX_FRASES
constexpr std::size_t kMaxSections = 128;        // the viewer's MAX_SECCIONES

struct Section {
  std::string caption;         // code page 437 bytes, at most 69 (the 70th is its 0)
  std::string article;         // decoded text in code page 437, without its 0 byte
  std::int8_t music_file = 0;  // 0 to 9
  std::int8_t sequence = 0;    // 9 = no music
  // What a file can hold that the viewer never shows, kept so that it comes
  // back: the caption's field after its 0, up to its last byte that is not 0
  // (a caption written over a longer one leaves the longer one's end), and the
  // article's bytes after its 0, decoded, up to its length (but the one 0 that
  // only makes the length even, which the writer adds itself).
  std::string caption_rest = {};
  std::string article_rest = {};
};

// The caption's field in the section record, its 0 included.
constexpr std::size_t kCaptionFieldBytes = 70;

// The five sound effects: raw unsigned 8-bit samples at 11,025 Hz.
struct Sounds {
  Bytes opening, farewell, section_enter, section_exit, flash;
};

struct Issue {
  Sounds sounds;
  std::array<Bytes, 10> music;       // XMI images; empty = absent (position and length 0)
  Bytes title;                       // 640 x 480 palette indices, top row first
  std::vector<std::string> phrases;  // code page 437, without their CR LF
  std::vector<Section> sections;     // in menu order
};

// Where the writer put each resource, for tests that plant faults.
struct Layout {
  std::uint32_t index = 0;              // position of the index
  std::uint32_t sections = 0;           // position of the section table
  std::vector<std::uint32_t> articles;  // position of each article
  std::vector<std::uint32_t> phrases;   // position of each phrase
  std::uint32_t title = 0;              // position of the BMP file
};

// Writes an issue file. The writer encodes and places everything; it does not
// judge the content (a fixture may hold what the viewer must survive).
Bytes write_issue(const Issue& issue, Layout* layout = nullptr);

struct ReadResult {
  Issue issue;
  std::vector<std::string> faults;  // each fault in words; empty for a sound file
  // What the viewer will do that an author may not expect, found on the way.
  std::vector<std::string> warnings;
};
// Reads an issue file back, tolerating faults and reporting each one.
ReadResult read_issue(std::span<const std::uint8_t> file);

// A BMP file of 640 x 480 with 8 bits per pixel in the viewer's palette.
Bytes make_title_bmp(std::span<const std::uint8_t> pixels_top_down);

}  // namespace authoring
