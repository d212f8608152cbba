// The two fonts as tables, generated at build time from the Debian font
// packages by font_generator.
#pragma once

#include <cstdint>

namespace gfx {

// 8 x 8 bitmap font: 256 glyphs in code page 437 order, a byte per row from
// the top, most significant bit on the left.
extern const std::uint8_t kBitmapFont[256][8];

// Complex stroked font, in half design units: x from the glyph's left edge,
// y from the baseline and negative upwards (capitals reach -42, descenders 14).
struct StrokePoint {
  std::int16_t x, y;
};
constexpr std::int16_t kPenUp = -32768;  // in x: the pen lifts before the next point
struct StrokeGlyph {
  std::int16_t width;  // advance
  std::uint16_t first;
  std::uint16_t count;  // points in kComplexPoints, pen-ups included
};
constexpr int kFirstStrokeCode = 0x20;
constexpr int kStrokeGlyphCount = 223;  // 20h to FEh
constexpr int kCapitalHeight = 42;
constexpr int kDescenderDepth = 14;
extern const StrokeGlyph kComplexGlyphs[kStrokeGlyphCount];
extern const StrokePoint kComplexPoints[];

}  // namespace gfx
