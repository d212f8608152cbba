/*
 * Turns a palette picture into the pixels an encoder takes, either packed in 32 bits or as three
 * 4:2:0 planes. Both converters first build tables from palette index to output value, so their
 * pixel loops only look up, average and store. Each frame row is traced back to a picture row, or
 * to none where the frame is black; above scale 1 that row is stretched to the frame's width
 * before the lookup. Nothing is kept between calls, and the caller supplies the output memory and
 * its row strides.
 */
#include "platform/video/frame_pixels.h"

#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/machine.h"
#include "platform/screen_picture.h"

namespace pc {
namespace {

// The picture's row under frame row `y`; nullptr where the frame is black.
const std::uint8_t* source_row(const ScreenPicture& picture, int scale, int y) {
  const int top = (kScreenHeight - picture.height) / 2;
  // At scale 2 a picture of 400 rows has top = 40 and fills frame rows 80 to 879: row 79 gives 39
  // - 40 = -1 and row 880 gives 440 - 40 = 400, both outside it.
  const int row = y / scale - top;
  if (row < 0 || row >= picture.height) return nullptr;
  return picture.pixels.data() + static_cast<std::size_t>(row) * kScreenWidth;
}

// The picture's column under each frame column.
std::vector<std::uint16_t> source_columns(int scale) {
  std::vector<std::uint16_t> columns(static_cast<std::size_t>(kScreenWidth * scale));
  for (std::size_t x = 0; x < columns.size(); ++x)
    columns[x] = static_cast<std::uint16_t>(x / static_cast<std::size_t>(scale));
  return columns;
}

// A picture's row as wide as the frame, each pixel repeated.
const std::uint8_t* widen(const std::uint8_t* row, const std::vector<std::uint16_t>& columns,
                          std::vector<std::uint8_t>& wide) {
  // `wide` must already hold columns.size() bytes. The pointer returned is into it, so a second
  // row needed at the same time takes a second buffer.
  for (std::size_t x = 0; x < columns.size(); ++x) wide[x] = row[columns[x]];
  return wide.data();
}

}  // namespace

void picture_to_bgr0(const ScreenPicture& picture, int scale, std::uint8_t* data, int linesize) {
  std::array<std::uint32_t, 256> colours{};
  for (int i = 0; i < picture.colour_count; ++i) {
    const Rgb8& c = picture.colours[static_cast<std::size_t>(i)];
    // Stored by a little-endian machine, the bytes come out blue, green, red, 0: r = 0x11, g =
    // 0x22, b = 0x33 makes 0x00112233, in memory 33 22 11 00.
    colours[static_cast<std::size_t>(i)] =
        std::uint32_t{c.r} << 16 | std::uint32_t{c.g} << 8 | std::uint32_t{c.b};
  }
  const std::vector<std::uint16_t> columns = source_columns(scale);
  const std::size_t row_bytes = columns.size() * 4;
  std::vector<std::uint8_t> wide(columns.size());
  for (int y = 0; y < kScreenHeight * scale; ++y) {
    std::uint8_t* out = data + static_cast<std::ptrdiff_t>(y) * linesize;
    // Only the first of every `scale` rows is converted; the rest copy the row above, which going
    // from top to bottom has already filled. Row 0 is converted at any scale, so the copy never
    // reaches before `data`.
    if (y % scale != 0) {
      std::memcpy(out, out - linesize, row_bytes);
      continue;
    }
    const std::uint8_t* source = source_row(picture, scale, y);
    if (source == nullptr) {
      std::memset(out, 0, row_bytes);
      continue;
    }
    if (scale > 1) source = widen(source, columns, wide);
    for (std::size_t x = 0; x < columns.size(); ++x) {
      const std::uint32_t pixel = colours[source[x]];
      std::memcpy(out + 4 * x, &pixel, 4);
    }
  }
}

void picture_to_yuv420(const ScreenPicture& picture, int scale, std::uint8_t* const planes[3],
                       const int linesizes[3]) {
  // Each colour once: Y rounded; Cb and Cr kept in 1/256ths so that four of
  // them average without losing the rounding.
  std::array<std::uint8_t, 256> luma{};
  std::array<std::int32_t, 256> blue{}, red{};
  for (int i = 0; i < picture.colour_count; ++i) {
    const Rgb8& c = picture.colours[static_cast<std::size_t>(i)];
    const double r = c.r / 255.0, g = c.g / 255.0, b = c.b / 255.0;
    const double y = 0.2126 * r + 0.7152 * g + 0.0722 * b;
    const auto at = static_cast<std::size_t>(i);
    // Limited range: black gives 16 and white 16 + 219 = 235.
    luma[at] = static_cast<std::uint8_t>(std::lround(16 + 219 * y));
    // Pure blue has y = 0.0722, so (b - y) / 1.8556 is 0.5 and Cb is 128 + 112 = 240, kept as
    // 61440; a grey gives 128, kept as 32768.
    blue[at] = static_cast<std::int32_t>(std::lround((128 + 224 * (b - y) / 1.8556) * 256));
    red[at] = static_cast<std::int32_t>(std::lround((128 + 224 * (r - y) / 1.5748) * 256));
  }
  const std::vector<std::uint16_t> columns = source_columns(scale);
  const std::size_t width = columns.size();
  std::vector<std::uint8_t> wide_upper(width), wide_lower(width);
  // The black above and below the text screen starts on an even row, so each
  // pair of rows is all picture or all black.
  for (int y = 0; y < kScreenHeight * scale; y += 2) {
    std::uint8_t* y0 = planes[0] + static_cast<std::ptrdiff_t>(y) * linesizes[0];
    std::uint8_t* y1 = y0 + linesizes[0];
    std::uint8_t* cb = planes[1] + static_cast<std::ptrdiff_t>(y / 2) * linesizes[1];
    std::uint8_t* cr = planes[2] + static_cast<std::ptrdiff_t>(y / 2) * linesizes[2];
    const std::uint8_t* upper = source_row(picture, scale, y);
    const std::uint8_t* lower = source_row(picture, scale, y + 1);
    if (upper == nullptr || lower == nullptr) {
      // Black in limited range is luma 16 with both chroma planes at their neutral 128, not zero
      // bytes.
      std::memset(y0, 16, width);
      std::memset(y1, 16, width);
      std::memset(cb, 128, width / 2);
      std::memset(cr, 128, width / 2);
      continue;
    }
    if (scale > 1) {
      upper = widen(upper, columns, wide_upper);
      lower = widen(lower, columns, wide_lower);
    }
    for (std::size_t x = 0; x < width; x += 2) {
      const std::uint8_t a = upper[x], b = upper[x + 1], c = lower[x], d = lower[x + 1];
      y0[x] = luma[a];
      y0[x + 1] = luma[b];
      y1[x] = luma[c];
      y1[x + 1] = luma[d];
      // The sum of four values in 1/256ths is the average in 1/1024ths, and 512 rounds it to
      // nearest: two pure blues and two greys give 188416, plus 512, shifted to 184.
      cb[x / 2] = static_cast<std::uint8_t>((blue[a] + blue[b] + blue[c] + blue[d] + 512) >> 10);
      cr[x / 2] = static_cast<std::uint8_t>((red[a] + red[b] + red[c] + red[d] + 512) >> 10);
    }
  }
}

}  // namespace pc
