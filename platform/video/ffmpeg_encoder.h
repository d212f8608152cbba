// The video module's encoder: FFmpeg's. The viewer reaches it through the
// module's entry (video_module.cpp); the tests link it as it is.
#pragma once

#include "platform/video/video_encoder.h"

namespace pc {

VideoEncoder* make_ffmpeg_encoder(const VideoHost* host);

}  // namespace pc
