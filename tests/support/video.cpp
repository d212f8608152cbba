/*
 * Runs ffprobe and ffmpeg on a video and turns what they print into values a test can compare.
 * Stream facts and picture times come from ffprobe's JSON; sound arrives as raw bytes on standard
 * output, while pictures go through a temporary file because they are read one at a time. A tool
 * that exits with anything but 0 ends the call with an exception carrying its error output.
 */
#include "tests/support/video.h"

#include <cmath>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "tests/support/outputs.h"
#include "tests/support/process.h"

namespace support {

namespace {

std::string run_tool(const char* tool, const std::vector<std::string>& args) {
  const Outcome r = run_program(tool, args);
  if (r.status != 0) throw std::runtime_error(std::string(tool) + " failed: " + r.err);
  return r.out;
}

}  // namespace

VideoStreams probe_video(const std::filesystem::path& path) {
  const auto j = nlohmann::json::parse(run_tool(
      FFPROBE_TOOL, {"-v", "error", "-show_entries",
                     "format=format_name:stream=codec_type,codec_name,width,height,sample_rate,"
                     "pix_fmt",
                     "-of", "json", path.string()}));
  VideoStreams v;
  v.format = j.at("format").at("format_name");
  for (const auto& s : j.at("streams")) {
    if (s.at("codec_type") == "video") {
      v.video_codec = s.at("codec_name");
      v.width = s.at("width");
      v.height = s.at("height");
      v.pixel_format = s.at("pix_fmt");
    } else if (s.at("codec_type") == "audio") {
      v.audio_codec = s.at("codec_name");
      // ffprobe writes the sample rate as a JSON string, unlike width and height, which are
      // numbers.
      v.sample_rate = std::stoi(s.at("sample_rate").get<std::string>());
    }
  }
  return v;
}

FrameTimes frame_times(const std::filesystem::path& path) {
  const auto j = nlohmann::json::parse(run_tool(
      FFPROBE_TOOL, {"-v", "error", "-select_streams", "v:0", "-show_entries",
                     "format=duration:stream=time_base:frame=pts", "-of", "json", path.string()}));
  // The time base is a fraction of a second such as 1/90000; a pts of 3000 then gives 3000 * 1 *
  // 1000 / 90000 = 33 ms, rounded down.
  const std::string base = j.at("streams").at(0).at("time_base");
  const std::int64_t num = std::stoll(base.substr(0, base.find('/')));
  const std::int64_t den = std::stoll(base.substr(base.find('/') + 1));
  FrameTimes times;
  for (const auto& f : j.at("frames"))
    times.start.push_back(f.at("pts").get<std::int64_t>() * num * 1000 / den);
  // Each picture lasts until the next; the last until the end of the file.
  const auto end = static_cast<std::int64_t>(
      std::llround(std::stod(j.at("format").at("duration").get<std::string>()) * 1000));
  for (std::size_t i = 0; i < times.start.size(); ++i)
    times.length.push_back((i + 1 < times.start.size() ? times.start[i + 1] : end) -
                           times.start[i]);
  return times;
}

DecodedFrames::DecodedFrames(const std::filesystem::path& video, int width, int height)
    : raw_(video.string() + ".rgb"),
      frame_bytes_(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3) {
  // With passthrough, ffmpeg neither repeats nor drops pictures to even out the rate, so the raw
  // file holds each decoded one once.
  run_tool(FFMPEG_TOOL,
           {"-v", "error", "-i", video.string(), "-map", "0:v:0", "-fps_mode", "passthrough", "-f",
            "rawvideo", "-pix_fmt", "rgb24", "-y", raw_.string()});
  in_.open(raw_, std::ios::binary);
}

DecodedFrames::~DecodedFrames() {
  in_.close();
  // The error code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  std::filesystem::remove(raw_, ignored);
}

bool DecodedFrames::next(std::vector<std::uint8_t>& rgb) {
  // One picture is width * height * 3 bytes with nothing between pictures, so 320 x 200 reads
  // 192000; a size other than the video's would shift each later picture. A short read gives
  // false.
  rgb.resize(frame_bytes_);
  return static_cast<bool>(
      in_.read(reinterpret_cast<char*>(rgb.data()), static_cast<std::streamsize>(frame_bytes_)));
}

std::string decoded_sound(const std::filesystem::path& path) {
  return run_tool(FFMPEG_TOOL, {"-v", "error", "-i", path.string(), "-map", "0:a:0", "-f", "s16le",
                                "-acodec", "pcm_s16le", "-"});
}

std::string wav_samples(const std::filesystem::path& path) {
  const std::string wav = read_file(path);
  // A file of 44 bytes or fewer gives an empty string.
  return wav.size() > 44 ? wav.substr(44) : std::string();
}

}  // namespace support
