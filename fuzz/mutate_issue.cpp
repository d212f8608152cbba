// One mutation of an issue file for the process-level run: a few byte flips,
// a declared length, position or count set to an edge value, or a cut. The
// same base and seed always give the same file.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr const char* kUsage =
    "usage: quirvan_mutate_issue BASE OUT SEED\n"
    "\n"
    "Writes to OUT the issue file BASE with one mutation chosen by SEED, and prints\n"
    "what it changed.\n";

// The index adds up as 124 bytes of positions and lengths, a 16-bit phrase count, 256 phrase
// positions of 4 bytes and a 16-bit section count: 124 + 2 + 1,024 + 2 = 1,152.
constexpr std::size_t kIndexBytes = 1152;
constexpr std::size_t kSectionBytes = 80;

// Gives 0 when the four bytes do not all lie in the file, so a file too short for its first word
// reads as having its index at 0.
std::uint32_t get32(const std::vector<std::uint8_t>& f, std::size_t at) {
  if (at + 4 > f.size()) return 0;
  return f[at] | f[at + 1] << 8 | f[at + 2] << 16 | std::uint32_t{f[at + 3]} << 24;
}

// Writes low byte first and drops the bytes that would fall past the end, so the file never grows.
void put32(std::vector<std::uint8_t>& f, std::size_t at, std::uint32_t v) {
  for (std::size_t i = 0; i < 4 && at + i < f.size(); ++i)
    f[at + i] = static_cast<std::uint8_t>(v >> 8 * i);
}

// Where the file declares a 32-bit position or length, and its 16-bit counts.
struct Fields {
  // Offsets in the file, not the values found there.
  std::vector<std::size_t> words, counts;
};

Fields fields_of(const std::vector<std::uint8_t>& f) {
  Fields out;
  // Pushed before any check, so words is never empty and main can always draw from it.
  out.words.push_back(0);  // the index position
  const std::size_t index = get32(f, 0);
  // Without a whole index there is nothing more to find, and counts stays empty.
  if (index + kIndexBytes > f.size()) return out;
  for (std::size_t at = 0; at < 124; at += 4) out.words.push_back(index + at);
  // The index has 256 phrase slots whatever the count says; a larger count would run into the
  // section count at 1,150.
  const std::size_t phrases = std::min<std::size_t>(f[index + 124] | f[index + 125] << 8, 256);
  for (std::size_t k = 0; k < phrases; ++k) out.words.push_back(index + 126 + 4 * k);
  out.counts = {index + 124, index + 1150};
  const std::size_t sections = f[index + 1150] | f[index + 1151] << 8;
  const std::size_t table = index + kIndexBytes + 8;
  // The count is not capped here; the file's size ends the loop, and only records that fit whole
  // are listed. Each gives its first two words, a position and a length.
  for (std::size_t k = 0; k < sections && table + (k + 1) * kSectionBytes <= f.size(); ++k) {
    out.words.push_back(table + k * kSectionBytes);
    out.words.push_back(table + k * kSectionBytes + 4);
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    const bool help = argc == 2 && std::strcmp(argv[1], "--help") == 0;
    std::fputs(kUsage, help ? stdout : stderr);
    return help ? 0 : 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  std::vector<std::uint8_t> f;
  if (in) f.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (f.empty()) {
    std::fprintf(stderr, "quirvan_mutate_issue: cannot read %s\n", argv[1]);
    return 1;
  }
  // The standard fixes the numbers mt19937 gives for a seed, and a plain remainder keeps the draws
  // alike with every library, which the standard distributions do not promise. The order of the
  // draws matters too: adding or moving one changes the file that a seed stands for.
  std::mt19937 random(static_cast<std::uint32_t>(std::stoul(argv[3])));
  auto below = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
  const Fields fields = fields_of(f);
  const std::uint32_t size = static_cast<std::uint32_t>(f.size());
  // The last value is drawn even when the mutation turns out to be of another kind.
  const std::uint32_t edges[] = {
      0,        1,        0x7FFFFFFF, 0xFFFFFFFF, size,
      size + 1, size - 1, 0xFFFF,     0x10000,    static_cast<std::uint32_t>(random())};
  // 257 is one more than the phrase slots of the index, and 8000h is negative when read as a
  // signed 16-bit number.
  const std::uint16_t count_edges[] = {0, 1, 0xFFFF, 129, 257, 0x8000};
  char what[160];
  switch (below(4)) {
    case 0: {  // byte flips
      const std::size_t n = 1 + below(8);
      // The mask is 1 to 255, never 0, so every flip changes the byte it lands on.
      for (std::size_t k = 0; k < n; ++k)
        f[below(f.size())] ^= static_cast<std::uint8_t>(1 + below(255));
      std::snprintf(what, sizeof what, "%zu bytes flipped", n);
      break;
    }
    case 1: {  // a position or length
      const std::size_t at = fields.words[below(fields.words.size())];
      const std::uint32_t v = edges[below(std::size(edges))];
      put32(f, at, v);
      std::snprintf(what, sizeof what, "word at %zu set to %08Xh", at, v);
      break;
    }
    case 2: {  // a count
      // Happens when the index does not fit in the file: the copy is written unchanged and the run
      // still succeeds.
      if (fields.counts.empty()) {
        std::snprintf(what, sizeof what, "no index to mutate: unchanged");
        break;
      }
      const std::size_t at = fields.counts[below(fields.counts.size())];
      const std::uint16_t v = count_edges[below(std::size(count_edges))];
      // Both bytes exist, because fields_of lists counts only when the whole index lies in the
      // file.
      f[at] = static_cast<std::uint8_t>(v), f[at + 1] = static_cast<std::uint8_t>(v >> 8);
      std::snprintf(what, sizeof what, "count at %zu set to %04Xh", at, v);
      break;
    }
    default: {  // a cut
      // From 0 to one less than the size, so a cut always removes something and may leave an empty
      // file.
      const std::size_t keep = below(f.size());
      f.resize(keep);
      std::snprintf(what, sizeof what, "cut to %zu bytes", keep);
      break;
    }
  }
  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(f.data()), static_cast<std::streamsize>(f.size()));
  if (!out) {
    std::fprintf(stderr, "quirvan_mutate_issue: cannot write %s\n", argv[2]);
    return 1;
  }
  std::printf("%s\n", what);
  return 0;
}
