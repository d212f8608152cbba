/*
 * Turns a 640 x 480 PNG or BMP into indices of the viewer's palette, and such indices back into a
 * PNG. The two readers bring either format to one Source, holding indices with a colour table or
 * one colour per pixel. convert_title then keeps the indices if their colours already match the
 * palette, and otherwise maps pixels to the fixed entries, with or without spreading the error.
 * The readers refuse other dimensions before touching pixels, so later loops count on kPixels and
 * Source carries no size.
 */
#include "authoring/title.h"

#include <spng.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <unordered_map>

#include "authoring/issue_file.h"
#include "authoring/palette.h"
#include "i18n/translate.h"
#include "platform/png_encoder.h"

namespace authoring {
namespace {

constexpr std::size_t kPixels = std::size_t{kTitleWidth} * kTitleHeight;

struct SourceColour {
  std::uint8_t r, g, b, a;
};

// One picture as read, before it meets the viewer's palette.
struct Source {
  bool indexed = false;
  std::vector<std::uint8_t> indices;  // indexed: one per pixel
  // Both readers size this to 256 entries, so an index byte can be looked up without a range check
  // even when the file's own palette is shorter.
  std::vector<SourceColour> table;    // indexed: the colour of each index
  std::vector<SourceColour> colours;  // otherwise: one per pixel
};

[[noreturn]] void fail(const std::string& file, const std::string& what) {
  throw std::runtime_error(file + ": " + what);
}

// Takes long long so that PNG's unsigned sizes and a negated BMP height both fit without wrapping.
void check_size(const std::string& file, long long w, long long h) {
  if (w != kTitleWidth || h != kTitleHeight) {
    fail(file, i18n::format(_("the title picture is %lld x %lld, it must be 640 x 480"), w, h));
  }
}

Source read_png(std::span<const std::uint8_t> data, const std::string& file) {
  // The deleter frees the context on the way out of a throw too, which matters because each failed
  // check below leaves by exception.
  std::unique_ptr<spng_ctx, void (*)(spng_ctx*)> ctx(spng_ctx_new(0), spng_ctx_free);
  auto check = [&](int err) {
    if (err != 0) fail(file, i18n::format(_("cannot read the PNG: %s"), spng_strerror(err)));
  };
  check(spng_set_png_buffer(ctx.get(), data.data(), data.size()));
  spng_ihdr ihdr{};
  check(spng_get_ihdr(ctx.get(), &ihdr));
  check_size(file, ihdr.width, ihdr.height);
  Source src;
  if (ihdr.color_type == SPNG_COLOR_TYPE_INDEXED) {
    src.indexed = true;
    spng_plte plte{};
    check(spng_get_plte(ctx.get(), &plte));
    spng_trns trns{};
    // A missing transparency chunk is ordinary and also gives a nonzero result, so this call does
    // not go through check; the picture is then opaque.
    const bool has_trns = spng_get_trns(ctx.get(), &trns) == 0;
    // Indices beyond the file's palette show as opaque black.
    src.table.assign(256, {0, 0, 0, 255});
    for (std::uint32_t i = 0; i < plte.n_entries; ++i) {
      // The transparency chunk may cover only the first entries; the rest are opaque.
      const std::uint8_t a = has_trns && i < trns.n_type3_entries ? trns.type3_alpha[i] : 255;
      src.table[i] = {plte.entries[i].red, plte.entries[i].green, plte.entries[i].blue, a};
    }
    std::size_t size = 0;
    // SPNG_FMT_PNG keeps the file's own indices and bit depth. Asking for RGBA here would lose the
    // indices that convert_title may want to keep.
    check(spng_decoded_image_size(ctx.get(), SPNG_FMT_PNG, &size));
    std::vector<std::uint8_t> packed(size);
    check(spng_decode_image(ctx.get(), packed.data(), size, SPNG_FMT_PNG, 0));
    // Sub-byte depths come packed, most significant bits first.
    const int depth = ihdr.bit_depth;
    // Rows start on a byte boundary. At 4 bits per pixel a row is 640 * 4 / 8 = 320 bytes.
    const std::size_t stride = size / kTitleHeight;
    src.indices.resize(kPixels);
    for (std::size_t y = 0; y < kTitleHeight; ++y) {
      for (std::size_t x = 0; x < kTitleWidth; ++x) {
        const std::size_t bit = x * static_cast<std::size_t>(depth);
        const std::uint8_t byte = packed[y * stride + bit / 8];
        // With depth 2 and x = 5, bit is 10: the pixel lies in byte 1 of the row, 2 bits in, so
        // the shift is 8 - 2 - 2 = 4 and the mask is 3.
        const int shift = 8 - depth - static_cast<int>(bit % 8);
        src.indices[y * kTitleWidth + x] =
            static_cast<std::uint8_t>(byte >> shift & ((1 << depth) - 1));
      }
    }
    return src;
  }
  std::size_t size = 0;
  check(spng_decoded_image_size(ctx.get(), SPNG_FMT_RGBA8, &size));
  std::vector<std::uint8_t> rgba(size);
  // Every other colour type, greyscale included, arrives as 8-bit RGBA. SPNG_DECODE_TRNS turns a
  // colour marked transparent in the file into alpha 0, which the alpha test in convert_title
  // depends on.
  check(spng_decode_image(ctx.get(), rgba.data(), size, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS));
  src.colours.resize(kPixels);
  for (std::size_t i = 0; i < kPixels; ++i) {
    src.colours[i] = {rgba[4 * i], rgba[4 * i + 1], rgba[4 * i + 2], rgba[4 * i + 3]};
  }
  return src;
}

// Reads a little-endian number of up to 4 bytes, starting from its highest byte: 80 02 00 00 gives
// 2 << 8 | 80h = 640. It does no bounds check, so callers test the size first.
std::uint32_t le(std::span<const std::uint8_t> d, std::size_t at, int bytes) {
  std::uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = v << 8 | d[at + static_cast<std::size_t>(i)];
  return v;
}

Source read_bmp(std::span<const std::uint8_t> d, const std::string& file) {
  // The file header takes 14 bytes and the common info header 40; the fixed offsets read below all
  // lie within these 54.
  if (d.size() < 54) fail(file, _("too short for a BMP file"));
  const std::uint32_t offset = le(d, 10, 4), info = le(d, 14, 4);
  const auto width = static_cast<std::int32_t>(le(d, 18, 4));
  const auto height = static_cast<std::int32_t>(le(d, 22, 4));
  const std::uint32_t bpp = le(d, 28, 2), compression = le(d, 30, 4);
  // A negative height means rows stored top first. It is widened before negation, since the lowest
  // 32-bit value has no positive counterpart.
  check_size(file, width, height < 0 ? -static_cast<long long>(height) : height);
  if (compression != 0) fail(file, _("compressed BMP files are not supported"));
  if (bpp != 8 && bpp != 24 && bpp != 32) {
    fail(file, i18n::format(_("BMP with %u bits per pixel; use 8, 24 or 32"), bpp));
  }
  // BMP rows are padded to 4 bytes. At this width the three depths give 640, 1920 and 2560,
  // already multiples of 4.
  const std::size_t stride = (kTitleWidth * bpp / 8 + 3) / 4 * 4;
  // The first test must come first: the subtraction is unsigned and would wrap for an offset past
  // the end.
  if (offset > d.size() || d.size() - offset < stride * kTitleHeight) {
    fail(file, _("the BMP file ends before its pixels do"));
  }
  Source src;
  src.indexed = bpp == 8;
  if (src.indexed) {
    std::uint32_t used = d.size() >= 50 ? le(d, 46, 4) : 0;
    // Zero stands for a full table of 256 colours, and larger counts are cut to what an 8-bit
    // index can reach.
    if (used == 0 || used > 256) used = 256;
    // The colour table follows the info header, whose length varies, so it is found from the
    // stored length and not at a fixed 54.
    const std::size_t table = 14 + std::size_t{info};
    // The offset is already known to lie within the file, so a table that ends before the pixels
    // is in bounds as well.
    if (table + 4 * std::size_t{used} > offset) fail(file, _("the BMP colour table is cut short"));
    src.table.assign(256, {0, 0, 0, 255});
    for (std::size_t i = 0; i < used; ++i) {
      // Entries are stored blue, green, red and a fourth byte, which is ignored; BMP colours are
      // taken as opaque.
      src.table[i] = {d[table + 4 * i + 2], d[table + 4 * i + 1], d[table + 4 * i], 255};
    }
    src.indices.resize(kPixels);
  } else {
    src.colours.resize(kPixels);
  }
  for (std::size_t y = 0; y < kTitleHeight; ++y) {
    const std::size_t row = height < 0 ? y : kTitleHeight - 1 - y;  // bottom first unless negative
    const std::size_t at = offset + row * stride;
    for (std::size_t x = 0; x < kTitleWidth; ++x) {
      if (src.indexed) {
        src.indices[y * kTitleWidth + x] = d[at + x];
      } else {
        // Pixel x = 2 at 24 bits starts 2 * 24 / 8 = 6 bytes into the row. At 32 bits the fourth
        // byte is skipped, so alpha has no effect.
        const std::size_t p = at + x * bpp / 8;
        src.colours[y * kTitleWidth + x] = {d[p + 2], d[p + 1], d[p], 255};
      }
    }
  }
  return src;
}

// Indexed in the viewer's palette: every index in use shows as the DAC shows it.
bool in_viewer_palette(const Source& src) {
  std::array<bool, 256> used{};
  // Only indices that occur in the picture are compared, so odd colours in unused table entries do
  // not stop the indices being kept.
  for (std::uint8_t i : src.indices) used[i] = true;
  const Palette& pal = viewer_palette_6bit();
  for (std::size_t i = 0; i < 256; ++i) {
    if (!used[i]) continue;
    const SourceColour c = src.table[i];
    if (c.a < 128) continue;  // becomes 0 anyway
    // The DAC holds 6 bits a channel, so colours are compared without their low two bits: 252 and
    // 255 both count as 63.
    if (c.r >> 2 != pal[i].r || c.g >> 2 != pal[i].g || c.b >> 2 != pal[i].b) return false;
  }
  return true;
}

}  // namespace

int nearest_fixed_entry(std::uint8_t r, std::uint8_t g, std::uint8_t b, double* distance) {
  const Palette& pal = viewer_palette_8bit();
  int best = kFirstFixedEntry;
  long best_d = -1;
  for (int i = kFirstFixedEntry; i < 256; ++i) {
    const long dr = long{r} - pal[i].r, dg = long{g} - pal[i].g, db = long{b} - pal[i].b;
    const long d = dr * dr + dg * dg + db * db;
    // Squared distances order the same as true ones, so the root waits until the end. The strict
    // comparison gives a tie to the lowest index.
    if (best_d < 0 || d < best_d) best_d = d, best = i;
  }
  // Callers that need only the index pass null.
  if (distance != nullptr) *distance = std::sqrt(static_cast<double>(best_d));
  return best;
}

TitlePicture convert_title(std::span<const std::uint8_t> data, const std::string& file,
                           const TitleOptions& options) {
  static constexpr std::uint8_t kPngSignature[] = {0x89, 'P', 'N', 'G'};
  Source src;
  if (data.size() >= 4 &&
      std::equal(std::begin(kPngSignature), std::end(kPngSignature), data.begin())) {
    // The format is chosen from the leading bytes, not from the file's name; `file` serves only
    // for messages.
    src = read_png(data, file);
  } else if (data.size() >= 2 && data[0] == 'B' && data[1] == 'M') {
    src = read_bmp(data, file);
  } else {
    fail(file, _("not a PNG or BMP file"));
  }
  TitlePicture out;
  out.pixels.resize(kPixels);
  if (src.indexed && in_viewer_palette(src)) {
    out.kept_indices = true;
    for (std::size_t i = 0; i < kPixels; ++i) {
      // Transparency wins over keeping: such a pixel becomes 0 whatever its index was.
      out.pixels[i] = src.table[src.indices[i]].a < 128 ? 0 : src.indices[i];
    }
    return out;
  }
  out.dithered = options.dither && !src.indexed;
  const Palette& pal = viewer_palette_8bit();
  // Pictures repeat colours, and each miss costs a search through all the fixed entries. The key
  // packs the three channels into 24 bits, which is why nearest needs values in 0..255.
  std::unordered_map<std::uint32_t, std::uint8_t> cache;
  auto nearest = [&](int r, int g, int b) {
    const std::uint32_t key = std::uint32_t(r) << 16 | std::uint32_t(g) << 8 | std::uint32_t(b);
    auto it = cache.find(key);
    if (it == cache.end()) {
      const int n = nearest_fixed_entry(static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g),
                                        static_cast<std::uint8_t>(b), nullptr);
      it = cache.emplace(key, static_cast<std::uint8_t>(n)).first;
    }
    return it->second;
  };
  // The error carried to this row and the next, three floats a pixel; rows
  // run left to right and right to left in turn, so no drift leans one way.
  std::vector<float> here(3 * (kTitleWidth + 2)), below(3 * (kTitleWidth + 2));
  double sum = 0;
  std::size_t mapped = 0;
  for (int y = 0; y < kTitleHeight; ++y) {
    // After the swap this holds the errors of the row just finished, which must not be added
    // again.
    std::fill(below.begin(), below.end(), 0.0f);
    const bool forward = y % 2 == 0;
    for (int step = 0; step < kTitleWidth; ++step) {
      const int x = forward ? step : kTitleWidth - 1 - step;
      const std::size_t i = static_cast<std::size_t>(y) * kTitleWidth + static_cast<std::size_t>(x);
      const SourceColour c = src.indexed ? src.table[src.indices[i]] : src.colours[i];
      // Error carried to a transparent pixel ends here, and the pixel counts in neither distance.
      if (c.a < 128) {
        out.pixels[i] = 0;
        continue;
      }
      // Pixel x sits in slot x + 1, leaving a spare slot at either end. The neighbours of x = 0
      // and x = 639 therefore land in slots 0 and 641 and need no edge test.
      const std::size_t at = 3 * static_cast<std::size_t>(x + 1);
      const float want[3] = {c.r + here[at], c.g + here[at + 1], c.b + here[at + 2]};
      int q[3];
      // The search takes bytes, so the wanted colour is rounded and limited here, while `want`
      // keeps its excess for the error below.
      for (int k = 0; k < 3; ++k) q[k] = std::clamp(static_cast<int>(std::lround(want[k])), 0, 255);
      const std::uint8_t n = out.dithered ? nearest(q[0], q[1], q[2]) : nearest(c.r, c.g, c.b);
      out.pixels[i] = n;
      const Rgb got = pal[n];
      // Measured from the colour given, not from `want`, so the figures tell how far the result is
      // from the picture and leave out the carried error.
      const double dr = c.r - got.r, dg = c.g - got.g, db = c.b - got.b;
      const double d = std::sqrt(dr * dr + dg * dg + db * db);
      sum += d;
      ++mapped;
      // The first pixel visited keeps a tie. An exact picture leaves the position at 0, 0.
      if (d > out.worst_distance) {
        out.worst_distance = d;
        out.worst_x = x;
        out.worst_y = y;
      }
      if (!out.dithered) continue;
      // 7/16 ahead, 3/16 behind below, 5/16 below, 1/16 ahead below.
      const std::size_t ahead = forward ? at + 3 : at - 3, behind = forward ? at - 3 : at + 3;
      // A colour that no mix of the fixed ones makes (cyan) would pile up
      // error without end and smear it over its neighbours: the colour asked
      // for may overshoot by half the range, no more.
      constexpr float kOvershoot = 128;
      float error[3];
      // With 300 wanted and 255 got, the error is 45 and 45 * 7 / 16 = 19.7 goes ahead. With 500
      // wanted, the limit of 383 holds the error to 128.
      for (int k = 0; k < 3; ++k) error[k] = std::clamp(want[k], -kOvershoot, 255 + kOvershoot);
      error[0] -= got.r, error[1] -= got.g, error[2] -= got.b;
      for (std::size_t k = 0; k < 3; ++k) {
        here[ahead + k] += error[k] * 7 / 16;
        below[behind + k] += error[k] * 3 / 16;
        below[at + k] += error[k] * 5 / 16;
        below[ahead + k] += error[k] * 1 / 16;
      }
    }
    // What was gathered for the row below becomes the carried error of the next row.
    std::swap(here, below);
  }
  // A wholly transparent picture has nothing mapped, and its mean stays 0.
  if (mapped > 0) out.mean_distance = sum / static_cast<double>(mapped);
  return out;
}

std::vector<std::uint8_t> title_png(std::span<const std::uint8_t> pixels) {
  std::vector<std::uint8_t> image(kPixels, 0);
  // Too few indices leave the rest of the image at 0, and any beyond 640 x 480 are dropped.
  std::copy_n(pixels.begin(), std::min(pixels.size(), kPixels), image.begin());
  std::array<pc::png::Rgb, 256> colours;
  const Palette& pal = viewer_palette_8bit();
  for (std::size_t i = 0; i < colours.size(); ++i) colours[i] = {pal[i].r, pal[i].g, pal[i].b};
  std::vector<std::uint8_t> png;
  std::string error;
  if (!pc::png::encode(pc::png::indexed(kTitleWidth, kTitleHeight, image, colours), png, error)) {
    throw std::runtime_error(error);
  }
  return png;
}

}  // namespace authoring
