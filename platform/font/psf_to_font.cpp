// Build step: turns a Linux console font (PSF 1 or 2, gzipped, 8 x 16, with a
// Unicode table) into the 256 glyphs of code page 437, as a C++ source file.
//   psf_to_font FONT.psf.gz OUT.cpp
#include <zlib.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "platform/cp437.h"

namespace {

using Glyph = std::array<std::uint8_t, 16>;

// The pictures code page 437 gives the control bytes (and 7Fh).
constexpr char32_t kControlPictures[32] = {
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9,
    0x2642, 0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7,
    0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC};
constexpr char32_t kHouse = 0x2302;

std::vector<std::uint8_t> read_gzip(const char* path) {
  std::vector<std::uint8_t> data;
  gzFile file = gzopen(path, "rb");
  if (file == nullptr) return data;
  std::uint8_t buffer[65536];
  int got = 0;
  while ((got = gzread(file, buffer, sizeof buffer)) > 0)
    data.insert(data.end(), buffer, buffer + got);
  gzclose(file);
  return data;
}

std::uint32_t le32(const std::vector<std::uint8_t>& d, std::size_t at) {
  return d[at] | d[at + 1] << 8 | d[at + 2] << 16 | static_cast<std::uint32_t>(d[at + 3]) << 24;
}

struct Font {
  std::vector<Glyph> glyphs;
  std::map<char32_t, std::size_t> by_character;
};

bool parse(const std::vector<std::uint8_t>& d, Font& font) {
  std::size_t count = 0, size = 0, offset = 0, height = 0;
  bool psf2 = false;
  if (d.size() >= 4 && d[0] == 0x36 && d[1] == 0x04) {
    count = (d[2] & 1) ? 512 : 256;
    size = height = d[3];
    offset = 4;
    if ((d[2] & 2) == 0) return false;
  } else if (d.size() >= 32 && le32(d, 0) == 0x864AB572u) {
    psf2 = true;
    offset = le32(d, 8);
    count = le32(d, 16);
    size = le32(d, 20);
    height = le32(d, 24);
    if (le32(d, 28) != 8 || (le32(d, 12) & 1) == 0) return false;
  } else {
    return false;
  }
  if (height != 16 || size != 16 || d.size() < offset + count * size) return false;
  for (std::size_t g = 0; g < count; ++g) {
    Glyph glyph{};
    for (std::size_t y = 0; y < 16; ++y) glyph[y] = d[offset + g * size + y];
    font.glyphs.push_back(glyph);
  }
  std::size_t at = offset + count * size, g = 0;
  while (g < count && at < d.size()) {
    if (!psf2) {
      if (at + 1 >= d.size()) break;
      const char32_t u = d[at] | d[at + 1] << 8;
      at += 2;
      if (u == 0xFFFF) {
        ++g;
      } else if (u != 0xFFFE) {
        font.by_character.emplace(u, g);
      }
      continue;
    }
    if (d[at] == 0xFF) {
      ++g;
      ++at;
      continue;
    }
    if (d[at] == 0xFE) {  // sequences follow: not single characters
      while (at < d.size() && d[at] != 0xFF) ++at;
      continue;
    }
    std::size_t step = 0;
    char32_t u = 0;
    const std::string_view rest(reinterpret_cast<const char*>(d.data()) + at, d.size() - at);
    if (!pc::next_utf8(rest, step, u)) {
      ++at;
      continue;
    }
    at += step;
    font.by_character.emplace(u, g);
  }
  return true;
}

// The block elements some console fonts leave out, drawn as the VGA drew them.
bool block_element(char32_t c, Glyph& glyph) {
  for (std::size_t y = 0; y < 16; ++y) {
    switch (c) {
      case 0x2580:  // upper half
        glyph[y] = y < 8 ? 0xFF : 0x00;
        break;
      case 0x2584:  // lower half
        glyph[y] = y < 8 ? 0x00 : 0xFF;
        break;
      case 0x258C:  // left half
        glyph[y] = 0xF0;
        break;
      case 0x2590:  // right half
        glyph[y] = 0x0F;
        break;
      case 0x2593:  // dark shade
        glyph[y] = (y % 2 == 0) ? 0xDD : 0x77;
        break;
      case 0x2588:  // full block
        glyph[y] = 0xFF;
        break;
      default:
        return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc != 3) {
    std::fputs("usage: psf_to_font FONT.psf.gz OUT.cpp\n", stderr);
    return 2;
  }
  Font font;
  if (!parse(read_gzip(argv[1]), font)) {
    std::fprintf(stderr, "psf_to_font: %s is not an 8 x 16 console font with a Unicode table\n",
                 argv[1]);
    return 1;
  }
  std::string out =
      "// Generated at build time from a console font; do not edit.\n"
      "#include \"platform/text_screen.h\"\n\n"
      "namespace pc {\n\n"
      "const std::array<std::array<std::uint8_t, kGlyphHeight>, 256>& vga_font() {\n"
      "  static constexpr std::array<std::array<std::uint8_t, kGlyphHeight>, 256> kFont = {{\n";
  int missing = 0;
  for (int b = 0; b < 256; ++b) {
    char32_t c = b < 0x20    ? kControlPictures[b]
                 : b == 0x7F ? kHouse
                             : pc::cp437_to_unicode(static_cast<std::uint8_t>(b));
    Glyph glyph{};
    if (c != 0 && c != 0x20 && c != 0xA0) {
      const auto found = font.by_character.find(c);
      if (found != font.by_character.end()) {
        glyph = font.glyphs[found->second];
      } else if (!block_element(c, glyph) && b >= 0x20 && b != 0x7F) {
        ++missing;  // the pictures of the control bytes may be blank: DOS wrote them as controls
      }
    }
    out += "      {{";
    for (std::size_t y = 0; y < 16; ++y) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "0x%02X%s", glyph[y], y + 1 < 16 ? ", " : "");
      out += hex;
    }
    out += "}},\n";
  }
  out += "  }};\n  return kFont;\n}\n\n}  // namespace pc\n";
  if (missing > 0) {
    std::fprintf(stderr, "psf_to_font: %s lacks %d characters of code page 437\n", argv[1],
                 missing);
    return 1;
  }
  std::ofstream file(argv[2], std::ios::binary);
  file << out;
  return file.good() ? 0 : 1;
}
