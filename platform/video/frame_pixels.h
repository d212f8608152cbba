// A picture of the screen as an encoder's frame: scaled by a whole number,
// nearest neighbour, a smaller picture (the text screen) in the middle on
// black. Packed BGR0 for the lossless file; BT.709 YUV 4:2:0, limited range,
// for the others, each palette entry converted once and chroma averaged.
#pragma once

#include <cstdint>

namespace pc {

struct ScreenPicture;

// The picture is 640 wide and at most 480 high; the frame 640 x 480 times `scale`.
void picture_to_bgr0(const ScreenPicture& picture, int scale, std::uint8_t* data, int linesize);
void picture_to_yuv420(const ScreenPicture& picture, int scale, std::uint8_t* const planes[3],
                       const int linesizes[3]);

}  // namespace pc
