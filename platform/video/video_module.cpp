// The video module's one entry, found by name when the viewer loads it.
#include "platform/video/ffmpeg_encoder.h"
#include "platform/video/video_encoder.h"

extern "C" __attribute__((visibility("default"))) pc::VideoEncoder* quirvan_make_video_encoder(
    const pc::VideoHost* host) {
  return pc::make_ffmpeg_encoder(host);
}
