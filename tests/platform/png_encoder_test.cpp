// The one PNG writer: what it writes reads back as it was given, in every
// kind the tree writes or feeds the title reader, and what it cannot write
// it says, with the system's reason.
#include "platform/png_encoder.h"

#include <gtest/gtest.h>
#include <spng.h>
#include <sys/resource.h>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using pc::png::Colour;
using Bytes = std::vector<std::uint8_t>;

// A PNG as the decoder sees it. `palette` and `alpha` stay empty when the file has no such chunk,
// which matches an image that was given none.
struct Decoded {
  spng_ihdr header{};
  Bytes pixels;
  std::vector<pc::png::Rgb> palette;
  Bytes alpha;
};

// Reads the bytes back with libspng, so the encoder is not checked against itself. The checks are
// EXPECT because GoogleTest's ASSERT macros return without a value and cannot be used in a
// function that returns one.
Decoded decode(const Bytes& png) {
  std::unique_ptr<spng_ctx, void (*)(spng_ctx*)> ctx(spng_ctx_new(0), spng_ctx_free);
  Decoded out;
  EXPECT_EQ(spng_set_png_buffer(ctx.get(), png.data(), png.size()), 0);
  EXPECT_EQ(spng_get_ihdr(ctx.get(), &out.header), 0);
  std::size_t size = 0;
  // SPNG_FMT_PNG keeps the file's own sample layout. Packed 2-bit pixels come back packed, and
  // palette indices are not turned into colours, so the result can be compared byte for byte with
  // the input.
  EXPECT_EQ(spng_decoded_image_size(ctx.get(), SPNG_FMT_PNG, &size), 0);
  out.pixels.resize(size);
  EXPECT_EQ(spng_decode_image(ctx.get(), out.pixels.data(), size, SPNG_FMT_PNG, 0), 0);
  spng_plte plte{};
  if (spng_get_plte(ctx.get(), &plte) == 0) {
    for (std::uint32_t i = 0; i < plte.n_entries; ++i)
      out.palette.push_back({plte.entries[i].red, plte.entries[i].green, plte.entries[i].blue});
  }
  spng_trns trns{};
  if (spng_get_trns(ctx.get(), &trns) == 0)
    out.alpha.assign(trns.type3_alpha, trns.type3_alpha + trns.n_type3_entries);
  return out;
}

const pc::png::Rgb kThree[] = {{0, 0, 255}, {255, 255, 255}, {9, 8, 7}};
// One opacity for three colours: PNG lets this list be shorter than the palette, and the colours
// past its end are opaque.
const std::uint8_t kFirstClear[] = {0};

TEST(PngEncoder, WhatItWritesReadsBackAsGiven) {
  struct Case {
    const char* name;
    pc::png::Image image;
    std::uint8_t colour_type;
  };
  const Bytes indexed = {0, 1, 2, 2, 1, 0};
  // Five 2-bit samples are 10 bits, hence 2 bytes a row. In the first row 0x1B holds 0, 1, 2, 3
  // and the top bits of 0x40 hold 1; in the second 0xE4 holds 3, 2, 1, 0 and 0x00 the last 0.
  const Bytes two_bit = {0x1B, 0x40, 0xE4, 0x00};  // 5 x 2: each row padded to a byte
  const Bytes grey = {0, 128, 255, 7};
  const Bytes rgb = {1, 2, 3, 4, 5, 6};
  const Bytes rgba = {1, 2, 3, 0, 4, 5, 6, 255};
  pc::png::Image with_alpha = pc::png::indexed(3, 2, indexed, kThree, kFirstClear);
  pc::png::Image small = pc::png::image(5, 2, Colour::indexed, 2, two_bit);
  small.palette = std::span(kThree).first(2);
  const Case cases[] = {
      {"indexed", pc::png::indexed(3, 2, indexed, kThree), SPNG_COLOR_TYPE_INDEXED},
      {"indexed, index 0 clear", with_alpha, SPNG_COLOR_TYPE_INDEXED},
      {"indexed at 2 bits", small, SPNG_COLOR_TYPE_INDEXED},
      {"grey", pc::png::image(2, 2, Colour::grey, 8, grey), SPNG_COLOR_TYPE_GRAYSCALE},
      {"rgb", pc::png::image(2, 1, Colour::rgb, 8, rgb), SPNG_COLOR_TYPE_TRUECOLOR},
      {"rgba", pc::png::image(1, 2, Colour::rgba, 8, rgba), SPNG_COLOR_TYPE_TRUECOLOR_ALPHA},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes png;
    std::string error;
    ASSERT_TRUE(pc::png::encode(c.image, png, error)) << error;
    const Decoded d = decode(png);
    EXPECT_EQ(d.header.width, static_cast<std::uint32_t>(c.image.width));
    EXPECT_EQ(d.header.height, static_cast<std::uint32_t>(c.image.height));
    EXPECT_EQ(d.header.bit_depth, c.image.bit_depth);
    EXPECT_EQ(d.header.color_type, c.colour_type);
    EXPECT_EQ(d.pixels, Bytes(c.image.pixels.begin(), c.image.pixels.end()));
    // This is an ASSERT because the loop below indexes both palettes by the size of one.
    ASSERT_EQ(d.palette.size(), c.image.palette.size());
    for (std::size_t i = 0; i < d.palette.size(); ++i) {
      EXPECT_EQ(d.palette[i].r, c.image.palette[i].r);
      EXPECT_EQ(d.palette[i].g, c.image.palette[i].g);
      EXPECT_EQ(d.palette[i].b, c.image.palette[i].b);
    }
    EXPECT_EQ(d.alpha, Bytes(c.image.alpha.begin(), c.image.alpha.end()));
  }
}

TEST(PngEncoder, APictureThatDoesNotHoldTogetherIsRefusedWithItsReason) {
  // Six bytes are just right for 3 x 2 pixels at 8 bits, so a case built on that size is wrong
  // only in the point it tests.
  const Bytes six(6, 0);
  const std::vector<pc::png::Rgb> many(257);
  const std::uint8_t four_alphas[] = {0, 0, 0, 0};
  struct Case {
    pc::png::Image image;
    const char* says;
  };
  pc::png::Image too_much_alpha = pc::png::indexed(3, 2, six, kThree, four_alphas);
  pc::png::Image palette_on_grey = pc::png::image(3, 2, Colour::grey, 8, six);
  palette_on_grey.palette = kThree;
  // 16 pixels at 1 bit are 2 bytes a row, so 3 rows fill the six bytes exactly. That leaves the
  // palette as the only mistake: 1 bit can tell 2 colours apart, not 3.
  pc::png::Image palette_past_depth = pc::png::image(16, 3, Colour::indexed, 1, six);
  palette_past_depth.palette = kThree;
  // Some cases also fix the order of the checks. RGB at 4 bits would need 5 bytes a row, 10 in
  // all, so the six bytes are wrong too, yet the depth is what must be reported.
  const Case cases[] = {
      {pc::png::indexed(0, 2, {}, kThree), "a picture of 0 x 2 pixels"},
      {pc::png::indexed(3, -1, six, kThree), "a picture of 3 x -1 pixels"},
      {pc::png::indexed(3, 3, six, kThree), "3 x 3 pixels need 9 bytes, not 6"},
      {pc::png::image(3, 2, Colour::rgb, 4, six), "4 bits a sample"},
      {pc::png::image(3, 2, Colour::indexed, 3, six), "3 bits a sample"},
      {pc::png::indexed(3, 2, six, {}), "a palette of 0 colours (1 to 256)"},
      {pc::png::indexed(3, 2, six, many), "a palette of 257 colours (1 to 256)"},
      {palette_past_depth, "a palette of 3 colours (1 to 2)"},
      {too_much_alpha, "opacity for 4 of 3 colours"},
      {palette_on_grey, "a palette without indexed pixels"},
  };
  for (const Case& c : cases) {
    Bytes png;
    std::string error;
    EXPECT_FALSE(pc::png::encode(c.image, png, error)) << c.says;
    EXPECT_EQ(error, std::string("cannot make a PNG: ") + c.says);
  }
}

TEST(PngEncoder, AFileThatCannotBeWrittenSaysTheSystemsReason) {
  const fs::path dir = fs::path(testing::TempDir()) / "png_encoder";
  // Clears what an interrupted earlier run may have left, so the checks on which files exist start
  // from an empty folder.
  fs::remove_all(dir);
  fs::create_directories(dir);
  const Bytes six(6, 1);
  const pc::png::Image image = pc::png::indexed(3, 2, six, kThree);
  struct Case {
    std::string path;
    std::string says;
  };
  // The three paths fail for different reasons: a parent folder that does not exist, a folder in
  // the file's place, and Linux's /dev/full, where a write reports a full disk.
  const Case cases[] = {
      {(dir / "no" / "shot.png").string(), "No such file or directory"},
      {dir.string(), "Is a directory"},
      {"/dev/full", "No space left on device"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(pc::png::write(c.path, image, error)) << c.path;
    EXPECT_EQ(error, "cannot write " + c.path + ": " + c.says);
  }

  // A picture it cannot make leaves no file behind, and says so with the path.
  const fs::path refused = dir / "refused.png";
  std::string error;
  EXPECT_FALSE(pc::png::write(refused.string(), pc::png::indexed(3, 3, six, kThree), error));
  // The reason is the one encode gives, but here it follows "cannot write" and the path instead of
  // "cannot make a PNG".
  EXPECT_EQ(error, "cannot write " + refused.string() + ": 3 x 3 pixels need 9 bytes, not 6");
  EXPECT_FALSE(fs::exists(refused));

  const fs::path written = dir / "shot.png";
  ASSERT_TRUE(pc::png::write(written.string(), image, error)) << error;
  Bytes png;
  ASSERT_TRUE(pc::png::encode(image, png, error));
  // The size on disk must equal that of a fresh encoding, which shows that the file was written to
  // its end.
  EXPECT_EQ(fs::file_size(written), png.size());
  fs::remove_all(dir);
}

// Writes past `bytes` fail (EFBIG) instead of ending the process.
void limit_file_size(rlim_t bytes) {
  // By default SIGXFSZ kills the process at the first write past the limit. Once it is ignored,
  // the write returns an error the encoder can report.
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit limit{};
  // This lowers the hard limit too, and an unprivileged process cannot raise that again, so call
  // it only in a process that is about to end.
  limit.rlim_cur = limit.rlim_max = bytes;
  setrlimit(RLIMIT_FSIZE, &limit);
}

// A write that fails half way (here a file size limit stands in for a full
// disk) leaves nothing behind: neither the file cut short nor its temporary
// name; a file already there keeps what it held.
TEST(PngEncoder, AWriteThatFailsHalfWayLeavesNothingBehind) {
  const fs::path dir = fs::path(testing::TempDir()) / "png_encoder_cut";
  fs::remove_all(dir);
  fs::create_directories(dir);
  // One repeated value compresses very well, but deflate cannot do better than about 1032 to 1.
  // The 307200 pixels therefore still need nearly 300 bytes, which is past the 200 allowed below.
  const Bytes pixels(640 * 480, 7);
  const pc::png::Rgb colours[8] = {};
  const pc::png::Image big = pc::png::indexed(640, 480, pixels, colours);
  const fs::path there = dir / "there.png", fresh = dir / "fresh.png";
  { std::ofstream(there) << "old"; }
  // EXPECT_EXIT runs the block in a child process, so the file size limit ends with it and does
  // not touch later tests. The child exits with 0 only if both writes failed, and its stderr must
  // match the pattern. The folder is shared, so the parent can inspect what the child left.
  EXPECT_EXIT(
      {
        limit_file_size(200);
        std::string error;
        const bool fresh_written = pc::png::write(fresh.string(), big, error);
        std::fputs(error.c_str(), stderr);
        const bool there_written = pc::png::write(there.string(), big, error);
        std::_Exit(fresh_written || there_written ? 1 : 0);
      },
      ::testing::ExitedWithCode(0), "cannot write .*fresh.png: File too large");
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir))
    names.push_back(entry.path().filename().string());
  // Comparing the full listing also catches a leftover under a temporary name, whatever that name
  // is.
  EXPECT_EQ(names, std::vector<std::string>{"there.png"});
  std::ifstream in(there);
  std::string held;
  std::getline(in, held);
  EXPECT_EQ(held, "old");
  fs::remove_all(dir);
}

}  // namespace
