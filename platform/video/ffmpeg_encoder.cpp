// The video module: FFmpeg's encoders and muxers behind VideoEncoder, built
// apart from the viewer and loaded by it when a video is made.
#include "platform/video/ffmpeg_encoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavcodec/bsf.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <array>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "i18n/translate.h"
#include "platform/audio/audio.h"
#include "platform/audio/pcm16.h"
#include "platform/machine.h"
#include "platform/options.h"
#include "platform/screen_picture.h"
#include "platform/video/frame_pixels.h"

namespace pc {
namespace {

constexpr AVRational kMillisecond{1, 1000};
// What the encoders plan their levels and rates by; the frames themselves
// come when the picture changes.
constexpr AVRational kNominalFrameRate{60, 1};
constexpr int kChannels = 2;

struct Option {
  const char* key;
  const char* value;
};

// What sets one container apart from another. open_video and open_audio set up the encoders from
// it, and `lossless` also chooses the colour tags and the sample format.
struct Recipe {
  VideoContainer container;
  const char* muxer;
  const char* video_codec;
  AVPixelFormat pixels;
  std::vector<Option> video_options;
  const char* audio_codec;
  int audio_rate;
  std::vector<Option> audio_options;
  std::vector<Option> muxer_options;
  bool lossless;
  bool threads_keep_bytes;  // the picture is cut the same whatever the threads
};

// Every option that could differ between runs or machines is set: one
// thread (threads decide how a picture is cut), no version strings (the
// bitexact flags, and x264's own message taken out of the stream).
const std::vector<Recipe>& recipes() {
  static const std::vector<Recipe> kRecipes = {
      {VideoContainer::matroska,
       "matroska",
       "ffv1",
       AV_PIX_FMT_0RGB32,
       // The archives' choice: every frame whole, each slice checked.
       {{"level", "3"}, {"g", "1"}, {"slices", "4"}, {"slicecrc", "1"}},
       "flac",
       audio::kSampleRate,
       {},
       {},
       true,
       true},
      {VideoContainer::mp4,
       "mp4",
       "libx264",
       AV_PIX_FMT_YUV420P,
       // The turning palette changes every pixel every tick: the encoder's
       // searches find nothing to gain there, and the fastest keeps ten times
       // faster than the reading on one core. No B-frames: each packet's time
       // follows the one before.
       {{"preset", "ultrafast"}, {"crf", "20"}, {"bf", "0"}, {"g", "250"}},
       "aac",
       audio::kSampleRate,
       {{"b", "192k"}, {"aac_coder", "fast"}},
       {{"movflags", "+faststart"}},
       false,
       false},
      {VideoContainer::webm,
       "webm",
       "libvpx-vp9",
       AV_PIX_FMT_YUV420P,
       {{"deadline", "realtime"},
        {"cpu-used", "6"},
        {"crf", "32"},
        {"b", "0"},
        {"row-mt", "0"},
        {"g", "250"}},
       "libopus",
       48000,  // Opus knows no 44,100 Hz
       {{"b", "128k"}},
       {},
       false,
       false},
  };
  return kRecipes;
}

// A container without a recipe gets the first one, Matroska. The reference points into a static
// table, so an Encoder can keep its address.
const Recipe& recipe_for(VideoContainer container) {
  for (const Recipe& r : recipes())
    if (r.container == container) return r;
  return recipes().front();
}

std::string av_error(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

// Where making the file went wrong.
enum class Step { make, write, encode, finish };

std::string failure_text(Step step, const std::string& path, const std::string& reason) {
  switch (step) {
    case Step::make:
      return i18n::format(_("cannot make %s: %s"), path.c_str(), reason.c_str());
    case Step::write:
      return i18n::format(_("cannot write %s: %s"), path.c_str(), reason.c_str());
    case Step::encode:
      return i18n::format(_("cannot encode %s: %s"), path.c_str(), reason.c_str());
    case Step::finish:
      break;
  }
  return i18n::format(_("cannot finish %s: %s"), path.c_str(), reason.c_str());
}

std::string no_encoder(const char* name) {
  return i18n::format(_("FFmpeg here has no %s"), name);
}

// The recipes' own mistake, caught where it shows.
std::string unknown_option(const char* codec, const std::string& option) {
  return i18n::format(_("%s takes no option %s"), codec, option.c_str());
}

// The caller frees the result. An empty list gives a null dictionary, which FFmpeg takes as no
// options.
AVDictionary* dictionary_of(const std::vector<Option>& options) {
  AVDictionary* d = nullptr;
  for (const Option& o : options) av_dict_set(&d, o.key, o.value, 0);
  return d;
}

// FFmpeg speaks, as the other libraries do, only when --verbose asks: our own
// line says what failed.
VideoHost host{};

void say_library_line(void* context, int level, const char* format, std::va_list arguments) {
  // FFmpeg's levels grow with the detail, so anything chattier than INFO is dropped.
  // `host.verbose` is null until a viewer has supplied its functions.
  if (level > AV_LOG_INFO || host.verbose == nullptr || !host.verbose()) return;
  char line[1024];
  // Set afresh for each call, so every message is given its context prefix as if it began a new
  // line.
  int prefix = 1;
  av_log_format_line2(context, level, format, arguments, line, sizeof line, &prefix);
  host.library_message("ffmpeg", line);
}

// Tries the wanted formats in order of preference against the codec's own list, which ends with
// NONE. S16 stands three times only because both arrays must have the same size. Without a match
// the result is NONE, which open_audio reports as a failure.
AVSampleFormat sample_format_for(const AVCodec* codec, bool lossless) {
  // Lossless: the WAV output's own 16-bit samples; otherwise the mix's floats.
  const std::array<AVSampleFormat, 3> wanted =
      lossless ? std::array{AV_SAMPLE_FMT_S16, AV_SAMPLE_FMT_S16, AV_SAMPLE_FMT_S16}
               : std::array{AV_SAMPLE_FMT_FLTP, AV_SAMPLE_FMT_FLT, AV_SAMPLE_FMT_S16};
  for (const AVSampleFormat w : wanted)
    for (const AVSampleFormat* f = codec->sample_fmts; f != nullptr && *f != AV_SAMPLE_FMT_NONE;
         ++f)
      if (*f == w) return w;
  return AV_SAMPLE_FMT_NONE;
}

// One file being written.
struct Encoder {
  ~Encoder() { release(); }

  // The order is open, then show, pass and play with cycles that do not go backwards, then close.
  // When open gives false, `failure` holds the reason.
  bool open(const std::string& name, const Recipe& r, int picture_scale, int encoder_threads,
            std::uint64_t start);
  void show(const ScreenPicture& picture, std::uint64_t cycle);
  void pass(std::uint64_t cycle);
  void play(const float* interleaved, std::size_t frames);
  bool close(std::uint64_t end_cycle);

  bool fail(Step step, const std::string& reason);
  bool fail(Step step, int code) { return fail(step, av_error(code)); }
  void release();
  // A cycle before the start counts as 0; the unsigned subtraction would otherwise wrap to a huge
  // time.
  std::int64_t time_of(std::uint64_t cycle) const {
    return video_millisecond_of(cycle > start_cycle ? cycle - start_cycle : 0);
  }
  bool open_video();
  bool open_audio();
  // Opens the encoder with the recipe's options and gives it its stream.
  bool open_stream(AVCodecContext* context, const AVCodec* codec,
                   const std::vector<Option>& options, AVStream*& stream);
  void encode_picture(const ScreenPicture& picture, std::int64_t pts);
  void encode_sound(std::size_t frames);
  void drain_video();
  void drain_audio();
  void take_video_packet();
  void write(AVPacket* p, AVRational from, AVStream* stream);

  const Recipe* recipe = nullptr;
  std::string path;
  // Empty while all is well. The void methods report through it, so their callers look here before
  // going on.
  std::string failure;
  int scale = 1;
  int threads = 1;
  std::uint64_t start_cycle = 0;

  AVFormatContext* format = nullptr;
  bool file_open = false;
  bool header_written = false;
  AVCodecContext* video = nullptr;
  AVStream* video_stream = nullptr;
  // Null unless the codec is H.264; drain_video then takes the packets as they come from the
  // encoder.
  AVBSFContext* strip = nullptr;
  AVFrame* picture_frame = nullptr;
  AVCodecContext* audio = nullptr;
  AVStream* audio_stream = nullptr;
  SwrContext* resampler = nullptr;
  AVFrame* sound = nullptr;
  AVPacket* packet = nullptr;
  AVPacket* held = nullptr;  // the last picture's packet, until its length is known
  bool holding = false;

  ScreenPicture current;  // shown since current_ms, not written yet
  ScreenPicture written;  // the last picture written
  bool pending = false;
  bool any_written = false;
  // The start of `current` in milliseconds, which becomes its timestamp; it has meaning only while
  // `pending` is set.
  std::int64_t current_ms = 0;
  std::uint64_t frames = 0;

  std::vector<float> samples;  // interleaved, at the encoder's rate, not encoded yet
  std::vector<float> resampled;
  // Counted in samples of one channel, which fits the audio time base of 1 / rate.
  std::int64_t audio_pts = 0;
};

// Only the first failure is kept, since later ones tend to follow from it. The result is false in
// every case, so that a caller can write `return fail(...)`.
bool Encoder::fail(Step step, const std::string& reason) {
  if (failure.empty()) failure = failure_text(step, path, reason);
  return false;
}

// May run more than once: each pointer is null after its release. The file is closed first,
// because its handle lives in the format context, and that context is set to null by hand since
// its free function takes the pointer by value.
void Encoder::release() {
  if (format != nullptr && file_open) avio_closep(&format->pb);
  file_open = false;
  avformat_free_context(format);
  format = nullptr;
  avcodec_free_context(&video);
  avcodec_free_context(&audio);
  av_bsf_free(&strip);
  swr_free(&resampler);
  av_frame_free(&picture_frame);
  av_frame_free(&sound);
  av_packet_free(&packet);
  av_packet_free(&held);
}

bool Encoder::open(const std::string& name, const Recipe& r, int picture_scale, int encoder_threads,
                   std::uint64_t start) {
  recipe = &r;
  path = name;
  scale = picture_scale;
  // FFmpeg reads a thread count of 0 as "choose for yourself", which would make the count depend
  // on the machine.
  threads = std::max(encoder_threads, 1);
  start_cycle = start;
  // Port: the name is a file's, never one of FFmpeg's protocols ("pipe:", "tcp:").
  const std::string url = "file:" + path;
  int code = avformat_alloc_output_context2(&format, nullptr, r.muxer, url.c_str());
  if (code < 0 || format == nullptr) return fail(Step::make, code);
  format->flags |= AVFMT_FLAG_BITEXACT;
  packet = av_packet_alloc();
  held = av_packet_alloc();
  if (packet == nullptr || held == nullptr) return fail(Step::make, _("out of memory"));
  // Both encoders open before the file does, so a missing encoder leaves an existing file of that
  // name untouched. Both streams must also exist before the header is written.
  if (!open_video() || !open_audio()) return false;
  code = avio_open(&format->pb, url.c_str(), AVIO_FLAG_WRITE);
  if (code < 0) return fail(Step::write, code);
  file_open = true;
  AVDictionary* options = dictionary_of(r.muxer_options);
  code = avformat_write_header(format, &options);
  av_dict_free(&options);
  if (code < 0) {
    fail(Step::write, code);
    // The file has to be closed before it is removed; some systems refuse to delete an open one.
    release();
    std::remove(path.c_str());
    return false;
  }
  header_written = true;
  return true;
}

bool Encoder::open_stream(AVCodecContext* context, const AVCodec* codec,
                          const std::vector<Option>& options, AVStream*& stream) {
  AVDictionary* settings = dictionary_of(options);
  int code = avcodec_open2(context, codec, &settings);
  // avcodec_open2 leaves in the dictionary what it did not use, and an empty key with
  // IGNORE_SUFFIX matches the first such entry. Its name is copied because freeing the dictionary
  // frees the key too.
  const AVDictionaryEntry* unused = av_dict_get(settings, "", nullptr, AV_DICT_IGNORE_SUFFIX);
  const std::string left = unused != nullptr ? unused->key : "";
  av_dict_free(&settings);
  if (code < 0) return fail(Step::make, code);
  if (!left.empty()) return fail(Step::make, unknown_option(codec->name, left));
  stream = avformat_new_stream(format, nullptr);
  if (stream == nullptr) return fail(Step::make, _("out of memory"));
  // Only a wish: the muxer may choose another time base when it writes the header, which is why
  // `write` rescales every packet.
  stream->time_base = context->time_base;
  // Done after the encoder has opened, since only then are its parameters, with any global header,
  // complete.
  code = avcodec_parameters_from_context(stream->codecpar, context);
  if (code < 0) return fail(Step::make, code);
  return true;
}

bool Encoder::open_video() {
  const AVCodec* codec = avcodec_find_encoder_by_name(recipe->video_codec);
  if (codec == nullptr) return fail(Step::make, no_encoder(recipe->video_codec));
  video = avcodec_alloc_context3(codec);
  if (video == nullptr) return fail(Step::make, _("out of memory"));
  video->width = kScreenWidth * scale;
  video->height = kScreenHeight * scale;
  video->pix_fmt = recipe->pixels;
  video->time_base = kMillisecond;
  video->framerate = kNominalFrameRate;
  // More threads are allowed only where they leave the bytes unchanged, as with FFV1's fixed
  // number of slices.
  video->thread_count = recipe->threads_keep_bytes ? threads : 1;
  video->flags |= AV_CODEC_FLAG_BITEXACT;
  // Some containers keep the codec's headers once for the stream instead of in the packets, and
  // the encoder must know this before it opens.
  if ((format->oformat->flags & AVFMT_GLOBALHEADER) != 0)
    video->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  // The DAC's colours are sRGB's; the others say how they were turned into YUV.
  video->color_primaries = AVCOL_PRI_BT709;
  // These fields only label the stream. The conversion itself happens in encode_picture, so the
  // labels and the pixel functions have to change together.
  if (recipe->lossless) {
    video->colorspace = AVCOL_SPC_RGB;
    video->color_trc = AVCOL_TRC_IEC61966_2_1;
    video->color_range = AVCOL_RANGE_JPEG;
  } else {
    video->colorspace = AVCOL_SPC_BT709;
    video->color_trc = AVCOL_TRC_BT709;
    video->color_range = AVCOL_RANGE_MPEG;
  }
  if (!open_stream(video, codec, recipe->video_options, video_stream)) return false;
  int code = 0;
  if (codec->id == AV_CODEC_ID_H264) {
    // x264 writes its version and settings into the first picture's SEI.
    const AVBitStreamFilter* filter = av_bsf_get_by_name("filter_units");
    if (filter == nullptr) return fail(Step::make, no_encoder("filter_units"));
    code = av_bsf_alloc(filter, &strip);
    // The filter learns the stream's parameters before av_bsf_init, and its output parameters go
    // back to the stream afterwards, so the muxer describes what the filter lets through. Once a
    // step fails, those after it are skipped and its code is reported at the end.
    if (code >= 0) code = avcodec_parameters_copy(strip->par_in, video_stream->codecpar);
    if (code >= 0) {
      strip->time_base_in = video->time_base;
      code = av_opt_set(strip->priv_data, "remove_types", "6", 0);
    }
    if (code >= 0) code = av_bsf_init(strip);
    if (code >= 0) code = avcodec_parameters_copy(video_stream->codecpar, strip->par_out);
    if (code < 0) return fail(Step::make, code);
  }

  picture_frame = av_frame_alloc();
  if (picture_frame == nullptr) return fail(Step::make, _("out of memory"));
  picture_frame->format = recipe->pixels;
  picture_frame->width = video->width;
  picture_frame->height = video->height;
  // One buffer serves all pictures. FFmpeg picks the alignment, so a row may be longer than its
  // pixels and must be stepped by linesize.
  code = av_frame_get_buffer(picture_frame, 0);
  if (code < 0) return fail(Step::make, code);
  return true;
}

bool Encoder::open_audio() {
  const AVCodec* codec = avcodec_find_encoder_by_name(recipe->audio_codec);
  if (codec == nullptr) return fail(Step::make, no_encoder(recipe->audio_codec));
  audio = avcodec_alloc_context3(codec);
  if (audio == nullptr) return fail(Step::make, _("out of memory"));
  audio->sample_fmt = sample_format_for(codec, recipe->lossless);
  if (audio->sample_fmt == AV_SAMPLE_FMT_NONE)
    return fail(Step::make, no_encoder(recipe->audio_codec));
  audio->sample_rate = recipe->audio_rate;
  av_channel_layout_default(&audio->ch_layout, kChannels);
  audio->time_base = AVRational{1, recipe->audio_rate};
  audio->thread_count = 1;
  audio->flags |= AV_CODEC_FLAG_BITEXACT;
  if ((format->oformat->flags & AVFMT_GLOBALHEADER) != 0)
    audio->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  if (!open_stream(audio, codec, recipe->audio_options, audio_stream)) return false;
  int code = 0;

  // An encoder that accepts any number of samples reports 0 here; play and close need a real size
  // to cut the sound by.
  if (audio->frame_size <= 0) audio->frame_size = 1024;
  sound = av_frame_alloc();
  if (sound == nullptr) return fail(Step::make, _("out of memory"));
  sound->format = audio->sample_fmt;
  sound->sample_rate = audio->sample_rate;
  // This fixes the buffer's size. encode_sound may lower the number for a short last frame but
  // must not exceed it.
  sound->nb_samples = audio->frame_size;
  code = av_channel_layout_copy(&sound->ch_layout, &audio->ch_layout);
  if (code >= 0) code = av_frame_get_buffer(sound, 0);
  if (code < 0) return fail(Step::make, code);

  // At the mix's own rate the resampler stays null, which play and close read as "use the samples
  // as they are".
  if (recipe->audio_rate == audio::kSampleRate) return true;
  AVChannelLayout stereo{};
  av_channel_layout_default(&stereo, kChannels);
  code = swr_alloc_set_opts2(&resampler, &stereo, AV_SAMPLE_FMT_FLT, recipe->audio_rate, &stereo,
                             AV_SAMPLE_FMT_FLT, audio::kSampleRate, 0, nullptr);
  av_channel_layout_uninit(&stereo);
  if (code >= 0) code = swr_init(resampler);
  if (code < 0) return fail(Step::make, code);
  return true;
}

// Moves the times from the encoder's base to the stream's: in a stream counting 1/16000 s, 40 ms
// becomes 640. The muxer takes over the packet's data and leaves `p` blank for reuse, and it sorts
// sound and pictures by time itself.
void Encoder::write(AVPacket* p, AVRational from, AVStream* stream) {
  av_packet_rescale_ts(p, from, stream->time_base);
  p->stream_index = stream->index;
  const int code = av_interleaved_write_frame(format, p);
  if (code < 0) fail(Step::write, code);
}

// A packet's length is the time to the next one's: the last waits for it.
void Encoder::take_video_packet() {
  // With pictures at 0 and 40 ms, the packet of the second gives the first its length of 40. Both
  // times are still in the encoder's milliseconds, as rescaling comes only in `write`.
  if (holding) {
    held->duration = packet->pts - held->pts;
    write(held, video->time_base, video_stream);
  }
  // `held` is blank here, either new or emptied by `write`, so nothing is lost; the move empties
  // `packet` for the next receive.
  av_packet_move_ref(held, packet);
  holding = true;
}

void Encoder::drain_video() {
  for (;;) {
    int code = avcodec_receive_packet(video, packet);
    // Neither is an error: EAGAIN means the encoder wants another frame first, EOF that it has
    // been flushed and is empty.
    if (code == AVERROR(EAGAIN) || code == AVERROR_EOF) break;
    if (code < 0) {
      fail(Step::encode, code);
      return;
    }
    if (strip == nullptr) {
      take_video_packet();
      continue;
    }
    // One packet in may give none or several out, so the filter is read until it asks for more. It
    // takes over the data it is sent, which lets the same `packet` receive the output.
    code = av_bsf_send_packet(strip, packet);
    while (code >= 0 && (code = av_bsf_receive_packet(strip, packet)) >= 0) take_video_packet();
    if (code != AVERROR(EAGAIN) && code != AVERROR_EOF) {
      fail(Step::encode, code);
      return;
    }
  }
}

void Encoder::drain_audio() {
  for (;;) {
    const int code = avcodec_receive_packet(audio, packet);
    if (code == AVERROR(EAGAIN) || code == AVERROR_EOF) break;
    if (code < 0) {
      fail(Step::encode, code);
      return;
    }
    // Sound goes straight out; unlike a picture, its length is known from its number of samples.
    write(packet, audio->time_base, audio_stream);
  }
}

void Encoder::encode_picture(const ScreenPicture& picture, std::int64_t pts) {
  AVFrame* frame = picture_frame;
  // The encoder may still refer to the last picture's buffer. If so, this gives the frame one of
  // its own, so that drawing does not alter a picture still being encoded.
  int code = av_frame_make_writable(frame);
  if (code < 0) {
    fail(Step::encode, code);
    return;
  }
  if (recipe->pixels == AV_PIX_FMT_0RGB32) {
    picture_to_bgr0(picture, scale, frame->data[0], frame->linesize[0]);
  } else {
    picture_to_yuv420(picture, scale, frame->data, frame->linesize);
  }
  frame->pts = pts;
  code = avcodec_send_frame(video, frame);
  if (code < 0) {
    fail(Step::encode, code);
    return;
  }
  // Counts pictures handed to the encoder, not screen refreshes; frames_written reports it.
  ++frames;
  drain_video();
}

// Encodes the waiting picture once its millisecond is over, for until then show may still replace
// it. Its timestamp is when it appeared, not `cycle`, and at most one picture goes out per
// millisecond, so the timestamps rise strictly.
void Encoder::pass(std::uint64_t cycle) {
  if (!pending || !failure.empty() || time_of(cycle) <= current_ms) return;
  encode_picture(current, current_ms);
  // The swap saves a copy. What it leaves in `current` is stale, but is not read while `pending`
  // is false.
  std::swap(written, current);
  any_written = true;
  pending = false;
}

void Encoder::show(const ScreenPicture& picture, std::uint64_t cycle) {
  // A picture waiting from an earlier millisecond goes out first. If one still waits afterwards,
  // both fall in the same millisecond: of two pictures in millisecond 12, the second takes the
  // first's place and keeps its time.
  pass(cycle);
  if (!failure.empty()) return;
  if (pending) {
    // Within the same millisecond: the later picture, or none if it is what was already written.
    if (any_written && picture == written) {
      pending = false;
    } else {
      current = picture;
    }
    return;
  }
  // An unchanged picture makes no frame; the one already written simply lasts longer.
  if (any_written && picture == written) return;
  current = picture;
  // The first picture is what showed from the start.
  current_ms = any_written ? time_of(cycle) : 0;
  pending = true;
}

// `count` is in samples per channel, at most the encoder's frame size, and `samples` must hold
// twice as many floats. They are taken from its front.
void Encoder::encode_sound(std::size_t count) {
  int code = av_frame_make_writable(sound);
  if (code < 0) {
    fail(Step::encode, code);
    return;
  }
  sound->nb_samples = static_cast<int>(count);
  const float* in = samples.data();
  switch (audio->sample_fmt) {
    case AV_SAMPLE_FMT_S16: {
      std::vector<std::int16_t> pcm(count * kChannels);
      for (std::size_t i = 0; i < pcm.size(); ++i) pcm[i] = audio::to_pcm16(in[i]);
      std::memcpy(sound->data[0], pcm.data(), pcm.size() * sizeof(std::int16_t));
      break;
    }
    // Planar: the pairs L R L R are split into one plane for each channel.
    case AV_SAMPLE_FMT_FLTP: {
      std::vector<float> left(count), right(count);
      for (std::size_t i = 0; i < count; ++i) {
        left[i] = in[2 * i];
        right[i] = in[2 * i + 1];
      }
      std::memcpy(sound->data[0], left.data(), count * sizeof(float));
      std::memcpy(sound->data[1], right.data(), count * sizeof(float));
      break;
    }
    default:
      std::memcpy(sound->data[0], in, count * kChannels * sizeof(float));
      break;
  }
  // The floats have been copied into the frame by now; `in` must not be used after this.
  samples.erase(samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(count * kChannels));
  sound->pts = audio_pts;
  audio_pts += static_cast<std::int64_t>(count);
  code = avcodec_send_frame(audio, sound);
  if (code < 0) {
    fail(Step::encode, code);
    return;
  }
  drain_audio();
}

void Encoder::play(const float* interleaved, std::size_t count) {
  if (!failure.empty() || count == 0) return;
  if (resampler == nullptr) {
    samples.insert(samples.end(), interleaved, interleaved + count * kChannels);
  } else {
    // An upper bound that includes what the resampler kept from earlier calls. The true number is
    // `got`, and only that much is appended.
    const int room = swr_get_out_samples(resampler, static_cast<int>(count));
    resampled.resize(static_cast<std::size_t>(std::max(room, 0)) * kChannels);
    auto* out = reinterpret_cast<std::uint8_t*>(resampled.data());
    const auto* in = reinterpret_cast<const std::uint8_t*>(interleaved);
    const int got = swr_convert(resampler, &out, room, &in, static_cast<int>(count));
    if (got < 0) {
      fail(Step::encode, got);
      return;
    }
    samples.insert(samples.end(), resampled.begin(),
                   resampled.begin() + static_cast<std::ptrdiff_t>(got) * kChannels);
  }
  // The encoder takes whole frames, and the rest waits for the next call. At a frame size of 1024,
  // two calls of 700 encode nothing and then one frame, leaving 376.
  const auto frame = static_cast<std::size_t>(audio->frame_size);
  while (failure.empty() && samples.size() >= frame * kChannels) encode_sound(frame);
}

bool Encoder::close(std::uint64_t end_cycle) {
  // A last picture that never lasted a millisecond was never seen.
  pass(end_cycle);
  if (failure.empty()) {
    // A null frame ends the input, and the encoder then gives up the packets it had delayed. No
    // picture can be sent after it.
    avcodec_send_frame(video, nullptr);
    drain_video();
  }
  if (failure.empty() && holding) {
    // No later packet will set this length, so the last picture lasts to the end of the recording,
    // and at least 1 ms.
    held->duration = std::max<std::int64_t>(time_of(end_cycle) - held->pts, 1);
    write(held, video->time_base, video_stream);
    holding = false;
  }
  if (failure.empty() && resampler != nullptr) {
    // What the resampler still holds, then the sound's last short frame.
    const int room = swr_get_out_samples(resampler, 0);
    if (room > 0) {
      resampled.resize(static_cast<std::size_t>(room) * kChannels);
      auto* out = reinterpret_cast<std::uint8_t*>(resampled.data());
      // Null input makes the resampler hand over its tail.
      const int got = swr_convert(resampler, &out, room, nullptr, 0);
      if (got > 0)
        samples.insert(samples.end(), resampled.begin(),
                       resampled.begin() + static_cast<std::ptrdiff_t>(got) * kChannels);
    }
  }
  const auto frame = static_cast<std::size_t>(audio->frame_size);
  while (failure.empty() && samples.size() >= frame * kChannels) encode_sound(frame);
  if (failure.empty() && !samples.empty()) {
    // An encoder that cannot take a short frame gets silence to fill it: 300 samples left of 1024
    // are followed by 724 zeros.
    if ((audio->codec->capabilities & AV_CODEC_CAP_SMALL_LAST_FRAME) == 0)
      samples.resize(frame * kChannels, 0.0f);
    encode_sound(samples.size() / kChannels);
  }
  if (failure.empty()) {
    avcodec_send_frame(audio, nullptr);
    drain_audio();
  }
  if (failure.empty() && header_written) {
    // Writes out packets still queued for interleaving and completes the container's index, so it
    // must follow the last packet of both streams.
    const int code = av_write_trailer(format);
    if (code < 0) fail(Step::finish, code);
  }
  // Closed even after a failure. Buffered bytes may reach the disk only now, so the result is
  // checked here, which `release` does not do.
  if (file_open) {
    const int code = avio_closep(&format->pb);
    file_open = false;
    if (code < 0) fail(Step::finish, code);
  }
  release();
  return failure.empty();
}

// Gives each file an Encoder of its own, so no state passes from one to the next. While none is
// open, show, pass and play do nothing.
class FfmpegEncoder final : public VideoEncoder {
 public:
  bool open(const std::string& path, VideoContainer container, int scale, int threads,
            std::uint64_t start_cycle, std::string& error) override {
    // A file still open is dropped here without its trailer, so close has to come before the next
    // open.
    encoder_.reset();
    frames_ = 0;
    if (scale < 1 || scale > kMaxVideoScale) {
      error = i18n::format(_("the video's scale is a whole number from 1 to %d"), kMaxVideoScale);
      return false;
    }
    auto encoder = std::make_unique<Encoder>();
    if (!encoder->open(path, recipe_for(container), scale, threads, start_cycle)) {
      error = encoder->failure;
      return false;
    }
    // Stored only after a successful open: a non-null encoder_ means there is a file to write to.
    encoder_ = std::move(encoder);
    return true;
  }
  void show(const ScreenPicture& picture, std::uint64_t cycle) override {
    if (encoder_) encoder_->show(picture, cycle);
  }
  void pass(std::uint64_t cycle) override {
    if (encoder_) encoder_->pass(cycle);
  }
  void play(const float* interleaved, std::size_t frames) override {
    if (encoder_) encoder_->play(interleaved, frames);
  }
  bool close(std::uint64_t end_cycle, std::string& error) override {
    // Closing with nothing open counts as success and leaves `error` alone.
    if (!encoder_) return true;
    const bool ok = encoder_->close(end_cycle);
    if (!ok) error = encoder_->failure;
    // Saved before the encoder goes, so that frames_written still answers after close.
    frames_ = encoder_->frames;
    encoder_.reset();
    return ok;
  }
  std::uint64_t frames_written() const override { return encoder_ ? encoder_->frames : frames_; }

 private:
  std::unique_ptr<Encoder> encoder_;
  std::uint64_t frames_ = 0;
};

}  // namespace

VideoEncoder* make_ffmpeg_encoder(const VideoHost* viewer) {
  // The static's initialiser runs once per process, so the first call's host stays and later ones
  // are ignored; FFmpeg's log callback is global too. The caller owns the encoder returned.
  static const bool quiet = [viewer] {
    if (viewer != nullptr) host = *viewer;
    av_log_set_callback(say_library_line);
    return true;
  }();
  static_cast<void>(quiet);
  return new FfmpegEncoder;
}

}  // namespace pc
