// --video: the headless run as a video file. Its pictures are what the screen
// shows each time the virtual clock moves on, its sound the mix as virtual
// time renders it; both are taken where they leave the machine.
#pragma once

#include <cstdint>
#include <string>

namespace pc::headless {

// Creates the file and puts its finishing on the exit list; false with a
// message when it cannot be made.
bool start_video(const std::string& path, int scale, std::string& error);
// The clock is about to move from `from` to `to`: what shows now is seen
// from `from` on (and the text screen's cursor blinks on the way).
void video_clock_moves(std::uint64_t from, std::uint64_t to);

}  // namespace pc::headless
