// Output creation: chooses the container, creates the video, audio and subtitle streams that the
// options and the inputs call for, each with its configured encoder context (opened later by the
// transcode set-up), writes the metadata, opens the file and sets the muxer parameters.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iterator>
#include <tuple>
#include <utility>
#include <vector>

#include "CodecNames.h"
#include "EncoderLimits.h"
#include "FFmpeg.h"
#include "Format.h"
#include "FrameRates.h"
#include "OpenErrors.h"
#include "StreamCopy.h"

namespace {
// The error of rate p against the wanted rate, |wanted - p|, as a reduced fraction.
AVRational FrameRateError(AVRational wanted, AVRational p) {
  const int64_t num = std::llabs(static_cast<int64_t>(p.den) * wanted.num - static_cast<int64_t>(p.num) * wanted.den);
  const int64_t den = static_cast<int64_t>(p.den) * wanted.den;
  AVRational error{};
  av::av_reduce(&error.num, &error.den, num, den, INT_MAX);
  return error;
}

// MPEG-1 defines eight frame rates; mpeg1video lists further ones that it opens only when the encoder
// is allowed unofficial streams ("strict" -1). Other encoders' lists are all standard.
int UsableFrameRateCount(const AVCodec* encoder, const AVCodecContext* context) {
  int count = 0;
  while (encoder->supported_framerates[count].num != 0) ++count;
  if (encoder->id == AV_CODEC_ID_MPEG1VIDEO && context->strict_std_compliance > FF_COMPLIANCE_UNOFFICIAL)
    count = std::min(count, 8);
  return count;
}

// The pixel format the encoder takes for the wanted one: the wanted one when the encoder lists it,
// else the encoder's first. The JPEG encoder lists limited-range YUV but opens it only for unofficial
// streams; otherwise it gets the full-range format of the same layout.
AVPixelFormat EncoderPixelFormat(const AVCodec* encoder, const AVCodecContext* context, AVPixelFormat wanted) {
  if (!encoder || !encoder->pix_fmts) return wanted;
  if (encoder->id == AV_CODEC_ID_MJPEG && context->strict_std_compliance > FF_COMPLIANCE_UNOFFICIAL) {
    static constexpr std::pair<AVPixelFormat, AVPixelFormat> kFullRange[] = {
        {AV_PIX_FMT_YUV420P, AV_PIX_FMT_YUVJ420P},
        {AV_PIX_FMT_YUV422P, AV_PIX_FMT_YUVJ422P},
        {AV_PIX_FMT_YUV444P, AV_PIX_FMT_YUVJ444P},
    };
    for (const auto& [limited, full] : kFullRange)
      if (wanted == limited) wanted = full;
  }
  for (const AVPixelFormat* format = encoder->pix_fmts; *format != AV_PIX_FMT_NONE; ++format)
    if (*format == wanted) return wanted;
  return encoder->pix_fmts[0];
}

// Encoders that need both sides of the picture to be a multiple of more than their pixel format's
// chroma subsampling asks for.
struct TSizeMultiple {
  AVCodecID Codec;
  int Multiple;
};
constexpr TSizeMultiple kEncoderSizeMultiples[] = {{AV_CODEC_ID_RV10, 16}, {AV_CODEC_ID_RV20, 4}};

// The multiple of `side` nearest to it (halves round down), never less than one multiple.
int NearestMultiple(int side, int multiple) {
  return std::max(multiple, (side + (multiple - 1) / 2) / multiple * multiple);
}

// The only picture sizes of H.263 (before H.263+): sub-QCIF, QCIF, CIF, 4CIF and 16CIF.
constexpr std::pair<int, int> kH263Sizes[] = {{128, 96}, {176, 144}, {352, 288}, {704, 576}, {1408, 1152}};

// The frame size nearest to the asked one that the encoder accepts: both sides a multiple of the
// pixel format's chroma subsampling (2 for 4:2:0, which XviD, x264 and WMV refuse odd), and of what
// the encoder itself needs (RealVideo 1 16, RealVideo 2 4). A size given by "s" is even already; an
// odd one comes from the input when the output keeps its size. H.263 takes the smallest of its sizes
// that holds the picture, so that no detail is lost (the largest for a larger picture).
std::pair<int, int> EncoderFrameSize(const AVCodec* encoder, AVPixelFormat format, int width, int height) {
  if (encoder && encoder->id == AV_CODEC_ID_H263 && width > 0 && height > 0) {
    for (const auto& [standardWidth, standardHeight] : kH263Sizes)
      if (width <= standardWidth && height <= standardHeight) return {standardWidth, standardHeight};
    return kH263Sizes[std::size(kH263Sizes) - 1];
  }
  int widthMultiple = 1, heightMultiple = 1;
  if (const AVPixFmtDescriptor* descriptor = av::av_pix_fmt_desc_get(format)) {
    widthMultiple = 1 << descriptor->log2_chroma_w;
    heightMultiple = 1 << descriptor->log2_chroma_h;
  }
  for (const TSizeMultiple& entry : kEncoderSizeMultiples) {
    if (encoder && encoder->id == entry.Codec) {
      widthMultiple = std::max(widthMultiple, entry.Multiple);
      heightMultiple = std::max(heightMultiple, entry.Multiple);
    }
  }
  if (width <= 0 || height <= 0) return {width, height};
  return {NearestMultiple(width, widthMultiple), NearestMultiple(height, heightMultiple)};
}

// How far above a maximum a rate may lie and still be taken as that maximum: phones record at 27 to
// 30 pictures a second and their files give estimates such as 30.01.
constexpr double kMaximumRateLeeway = 1.05;

// The rate within the maximum, or the rate itself without a maximum. A rate well above the maximum
// is divided by the smallest whole number that brings it within (60 and 50 within 30 give 30 and 25:
// every second picture); a rate that comes out (or is) up to a few percent above the maximum is
// converted at the maximum, keeping every picture (30.01 gives 30, 60.05 gives 30).
AVRational WithinMaximumRate(AVRational rate, AVRational maximum) {
  if (maximum.num <= 0 || maximum.den <= 0 || rate.num <= 0 || rate.den <= 0) return rate;
  if (av_cmp_q(rate, maximum) <= 0) return rate;
  const int64_t divisor = std::max<int64_t>(1, std::ceil(av_q2d(rate) / (av_q2d(maximum) * kMaximumRateLeeway)));
  AVRational within{};
  av::av_reduce(&within.num, &within.den, rate.num, int64_t{rate.den} * divisor, INT_MAX);
  return av_cmp_q(within, maximum) > 0 ? maximum : within;
}

// Per-picture times: milliseconds, as every container that stores them can hold and the MPEG-4
// Part 2 encoder accepts.
constexpr AVRational kPictureTimeBase{1, 1000};

// Whether an output stores a time for every picture and its encoder takes any: not the containers
// and codecs whose standard needs a constant rate (AVI, MPEG streams and discs, H.263's picture clock).
bool KeepsPictureTimes(const AVFormatContext* output, const AVCodec* encoder) {
  static constexpr const char* kTimedMuxers[] = {"mp4", "mov", "3gp", "3g2", "ipod", "psp", "flv", "asf",
                                                  "asf_stream", "matroska", "webm"};
  if (!encoder || encoder->supported_framerates) return false;
  if (encoder->id == AV_CODEC_ID_H263 || encoder->id == AV_CODEC_ID_MPEG1VIDEO || encoder->id == AV_CODEC_ID_MPEG2VIDEO)
    return false;
  const char* muxer = output->oformat->name;
  return std::any_of(std::begin(kTimedMuxers), std::end(kTimedMuxers),
                     [muxer](const char* name) { return std::strcmp(muxer, name) == 0; });
}

// The first of the rates with the smallest error against the wanted rate. With notBelow, only the
// rates not below the wanted one count while there is one: the rate most pictures of a varying-rate
// input come at is not lowered, which would drop them.
AVRational ClosestFrameRate(AVRational wanted, const AVRational* rates, int count, bool notBelow) {
  notBelow = notBelow && std::any_of(rates, rates + count, [wanted](AVRational r) { return av_cmp_q(r, wanted) >= 0; });
  AVRational best = rates[0];
  AVRational bestError{INT_MAX, 1};
  for (int i = 0; i < count; ++i) {
    if (notBelow && av_cmp_q(rates[i], wanted) < 0) continue;
    const AVRational error = FrameRateError(wanted, rates[i]);
    if (static_cast<int64_t>(error.num) * bestError.den < static_cast<int64_t>(bestError.num) * error.den) {
      best = rates[i];
      bestError = error;
    }
  }
  return best;
}

// Parses "start,end,q/start,end,q/...": q > 0 is a fixed quantiser for the frame range, q <= 0 a
// quality factor of -q percent.
std::vector<RcOverride> ParseRateControlOverrides(const std::string& text) {
  std::vector<RcOverride> items;
  if (text.empty()) return items;
  const char* p = text.c_str();
  while (p) {
    int values[3];
    for (int k = 0; k < 3; ++k) {
      char* end = nullptr;
      const long value = std::strtol(p, &end, 10);
      // Every number needs digits, and the first two a separator after them.
      if (end == p || value < INT_MIN || value > INT_MAX || (k < 2 && *end == '\0'))
        throw FFMpegException("error parsing rc_override");
      values[k] = static_cast<int>(value);
      p = k < 2 ? end + 1 : end;
    }
    RcOverride item{};
    item.start_frame = values[0];
    item.end_frame = values[1];
    if (values[2] > 0) {
      item.qscale = values[2];
      item.quality_factor = 1.0f;
    } else {
      item.qscale = 0;
      item.quality_factor = -values[2] / 100.0f;
    }
    items.push_back(item);
    p = std::strchr(p, '/');
    if (p) ++p;
  }
  return items;
}

// The overrides go into an av_malloc'ed array: the codec context frees it.
void SetRateControlOverrides(AVCodecContext* codec, const std::vector<RcOverride>& items) {
  if (items.empty()) return;
  codec->rc_override = static_cast<RcOverride*>(av::av_malloc(items.size() * sizeof(RcOverride)));
  if (!codec->rc_override) throw FFMpegException("Could not alloc stream");
  std::copy(items.begin(), items.end(), codec->rc_override);
  codec->rc_override_count = static_cast<int>(items.size());
}

// The creation time for the container's metadata, ISO 8601 in UTC.
std::string CreationTime(int64_t secondsSince1970) {
  const time_t seconds = static_cast<time_t>(secondsSince1970);
  struct tm utc {};
  gmtime_r(&seconds, &utc);
  char text[40];
  strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S.000000Z", &utc);
  return text;
}

bool SameFile(const char* a, const char* b) {
  struct stat first {}, second {};
  return stat(a, &first) == 0 && stat(b, &second) == 0 && first.st_dev == second.st_dev &&
         first.st_ino == second.st_ino;
}
}  // namespace

// ---- Streams -----------------------------------------------------------------------------------

namespace {
int OutputIndexOf(const TCustomFFmpeg& engine, const AVFormatContext* output) {
  for (int i = 0; i < engine.FOutputFileCount; ++i)
    if (engine.FOutputFiles[i] == output) return i;
  return engine.FOutputFileCount;  // the output being created
}

// The encoder for a new encoded stream: the one named by the codec option, else the muxer's default
// for the file name (subtitles have none). An unknown name is consumed and raises the lookup's text.
const AVCodec* ChooseEncoder(AVFormatContext* output, std::string& name, AVMediaType type, AVCodecID& id) {
  if (name.empty()) {
    id = type == AVMEDIA_TYPE_SUBTITLE ? AV_CODEC_ID_NONE
                                       : av::av_guess_codec(output->oformat, nullptr, output->url, nullptr, type);
    return id == AV_CODEC_ID_NONE ? nullptr : av::avcodec_find_encoder(id);
  }
  std::string error;
  const AVCodec* encoder = FindCodecByName(name, type, true, error);
  if (!encoder) {
    name.clear();
    throw FFMpegException(error);
  }
  id = encoder->id;
  return encoder;
}

// Adds a stream with the next id. Everything that can fail for a reason of the options is checked
// before, so a failing "newvideo" on an existing output leaves no half-made stream behind.
AVStream* AddStream(AVFormatContext* output, AVMediaType type) {
  AVStream* stream = output->nb_streams < MAX_STREAMS ? av::avformat_new_stream(output, nullptr) : nullptr;
  if (!stream) throw FFMpegException("Could not alloc stream");
  stream->id = stream->index;
  stream->codecpar->codec_type = type;
  return stream;
}

// The encoder context of a new stream, allocated with its encoder so that its own defaults apply.
AVCodecContext* NewEncoderContext(TOutputCodec& slot, AVStream* stream, const AVCodec* encoder, AVMediaType type,
                                  AVCodecID id) {
  slot.Context = av::avcodec_alloc_context3(encoder);
  if (!slot.Context) throw FFMpegException("Could not alloc stream");
  slot.Context->codec_type = type;
  slot.Context->codec_id = id;
  stream->codecpar->codec_id = id;
  return slot.Context;
}

// The sample aspect ratio that shows a frame of width x height at the display aspect; 0/1 (unknown)
// without a display aspect.
AVRational SampleAspectForDisplay(int width, int height, float displayAspect) {
  if (width <= 0 || height <= 0 || displayAspect <= 0.0f) return AVRational{0, 1};
  return av::av_d2q(height * static_cast<double>(displayAspect) / width, 255);
}

void SetLanguage(AVStream* stream, std::string& language) {
  if (language.empty()) return;
  av::av_dict_set(&stream->metadata, "language", language.substr(0, 3).c_str(), 0);
  language.clear();
}
}  // namespace

const AVStream* TCustomFFmpeg::NextSourceOf(AVFormatContext* output, AVMediaType type) const {
  // The output streams made so far, in the set-up's order: every stream of the earlier outputs, then
  // those of this one.
  int position = 0, sameType = 0;
  auto count = [&](const AVFormatContext* file) {
    for (unsigned s = 0; s < file->nb_streams; ++s, ++position)
      if (file->streams[s]->codecpar->codec_type == type) ++sameType;
  };
  const int fileIndex = OutputIndexOf(*this, output);
  for (int i = 0; i < fileIndex; ++i) count(FOutputFiles[i]);
  count(output);
  if (FStreamMapCount > 0) {
    if (position >= FStreamMapCount) return nullptr;
    const TStreamMap& map = FStreamMaps[position];
    if (map.FileIndex < 0 || map.FileIndex >= FInputFileCount || map.StreamIndex < 0 ||
        map.StreamIndex >= static_cast<int>(FInputFiles[map.FileIndex]->nb_streams))
      return nullptr;
    return FInputFiles[map.FileIndex]->streams[map.StreamIndex];
  }
  // Without maps the n-th output stream of a type takes the n-th input stream of it, the last one
  // when there are fewer.
  const AVStream* last = nullptr;
  int seen = 0;
  for (int i = 0; i < FInputFileCount; ++i)
    for (unsigned s = 0; s < FInputFiles[i]->nb_streams; ++s) {
      const AVStream* stream = FInputFiles[i]->streams[s];
      if (stream->codecpar->codec_type != type || IsCoverArt(stream)) continue;
      if (seen++ == sameType) return stream;
      last = stream;
    }
  return last;
}

void TCustomFFmpeg::CheckCopy(AVFormatContext* output, AVMediaType type, int& streamCopy, std::string& fallback,
                              std::string& codecName) {
  if (!streamCopy) return;
  const AVStream* source = NextSourceOf(output, type);
  if (!source) return;
  const TCopyPlan plan = PlanStreamCopy(output->oformat, source, ContainerLabel(output->oformat, output->url));
  if (plan.Refusal.empty()) return;
  streamCopy = 0;
  codecName = std::exchange(fallback, std::string());
  if (codecName.empty()) throw FFMpegException(plan.Refusal);
  FStreamNotes.push_back(plan.Refusal + "; encoded with the profile's codec");
  Log(1, FStreamNotes.back());
}

void TCustomFFmpeg::NewVideoStream(AVFormatContext* output) {
  const int fileIndex = OutputIndexOf(*this, output);
  // A copy the output cannot hold is encoded with the fallback encoder.
  CheckCopy(output, AVMEDIA_TYPE_VIDEO, FVideoStreamCopy, FVideoCopyFallback, FVideoCodecName);
  AVCodecID id = AV_CODEC_ID_NONE;
  const AVCodec* encoder = nullptr;
  std::vector<RcOverride> overrides;
  if (!FVideoStreamCopy) {
    encoder = ChooseEncoder(output, FVideoCodecName, AVMEDIA_TYPE_VIDEO, id);
    overrides = ParseRateControlOverrides(FVideoRcOverride);
  }
  AVStream* stream = AddStream(output, AVMEDIA_TYPE_VIDEO);
  TOutputCodec& slot = FOutputCodecs[fileIndex][stream->index];
  FBitstreamFilters[fileIndex][stream->index] = FVideoBitstreamFilters;
  FVideoBitstreamFilters = nullptr;
  AVCodecContext* options = FCodecOptionContexts[AVMEDIA_TYPE_VIDEO];

  // Global and local headers go on the option context too, so copied generic "flags" keep them.
  int flags = 0, flags2 = 0;
  if ((FVideoGlobalHeader & 1) || (FVideoGlobalHeader == 0 && (output->oformat->flags & AVFMT_GLOBALHEADER)))
    flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  if (FVideoGlobalHeader & 2) flags2 |= AV_CODEC_FLAG2_LOCAL_HEADER;
  if (options) {
    options->flags |= flags;
    options->flags2 |= flags2;
  }

  // The tag goes on the stream too, so that a copied stream keeps it.
  if (FVideoCodecTag) stream->codecpar->codec_tag = FVideoCodecTag;
  if (FVideoStreamCopy) {
    slot.StreamCopy = true;
  } else {
    AVCodecContext* codec = NewEncoderContext(slot, stream, encoder, AVMEDIA_TYPE_VIDEO, id);
    if (FVideoCodecTag) codec->codec_tag = FVideoCodecTag;
    codec->flags |= flags;
    codec->flags2 |= flags2;
    CopyGenericOptions(codec, options, AV_OPT_FLAG_VIDEO_PARAM | AV_OPT_FLAG_ENCODING_PARAM);

    // Frame rate: the one asked for (within the maximum), or the closest the encoder supports (for
    // an input of varying rate, the closest not below the rate most of its pictures come at).
    AVRational rate = FFrameRate.Num != 0 ? AVRational{FFrameRate.Num, FFrameRate.Den} : AVRational{25, 1};
    rate = WithinMaximumRate(rate, AVRational{FMaxFrameRate.Num, FMaxFrameRate.Den});
    if (encoder && encoder->supported_framerates) {
      const AVRational asked = rate;
      rate = ClosestFrameRate(rate, encoder->supported_framerates, UsableFrameRateCount(encoder, codec), FFrameRateVaries);
      if (av_cmp_q(rate, asked) != 0) Log(1, FrameRateChange(encoder, asked, rate));
    } else {
      rate = FitFrameRate(rate);
    }
    codec->time_base = AVRational{rate.den, rate.num};
    codec->framerate = rate;
    // An input of varying rate, with no rate chosen, keeps every picture at its own time where the
    // output can: a millisecond time base, on which the pictures follow the input's clock.
    if (FFrameRateVaries && FMaxFrameRate.Num == 0 && FVideoSyncMethod < 0 && KeepsPictureTimes(output, encoder))
      codec->time_base = kPictureTimeBase;

    codec->pix_fmt = EncoderPixelFormat(encoder, codec, static_cast<AVPixelFormat>(FFramePixFmt));

    // The frame size: the asked (or the input's) picture with its pads, made one the encoder takes.
    const int width = FFrameWidth + FPadLeft + FPadRight, height = FFrameHeight + FPadTop + FPadBottom;
    std::tie(codec->width, codec->height) = EncoderFrameSize(encoder, codec->pix_fmt, width, height);
    if (codec->width != width || codec->height != height)
      LogF(1, "Frame size %dx%d made %dx%d for the %s encoder", width, height, codec->width, codec->height,
           encoder ? encoder->name : "chosen");
    // The display aspect ("aspect", else the input's) is kept whatever the frame size: a size set
    // from here on must be followed by the sample aspect again.
    codec->sample_aspect_ratio = SampleAspectForDisplay(codec->width, codec->height, FFrameAspectRatio);
    stream->sample_aspect_ratio = codec->sample_aspect_ratio;

    if (FIntraOnly) codec->gop_size = 0;
    if (FVideoQScale != 0.0f || FSameQuality) {
      codec->flags |= AV_CODEC_FLAG_QSCALE;
      // The encoders read the fixed quality from global_quality (and from each frame's quality).
      codec->global_quality = static_cast<int>(FF_QP2LAMBDA * FVideoQScale);
    }
    if (FIntraMatrix) codec->intra_matrix = static_cast<uint16_t*>(av::av_memdup(FIntraMatrix, 64 * sizeof(uint16_t)));
    if (FInterMatrix) codec->inter_matrix = static_cast<uint16_t*>(av::av_memdup(FInterMatrix, 64 * sizeof(uint16_t)));
    codec->thread_count = FThreadCount;

    SetRateControlOverrides(codec, overrides);
    if (codec->rc_initial_buffer_occupancy == 0) codec->rc_initial_buffer_occupancy = codec->rc_buffer_size * 3 / 4;
    codec->intra_dc_precision = FIntraDcPrecision - 8;
    if (FPsnr) codec->flags |= AV_CODEC_FLAG_PSNR;
    if (FPass == 1)
      codec->flags |= AV_CODEC_FLAG_PASS1;
    else if (FPass != 0)
      codec->flags |= AV_CODEC_FLAG_PASS2;
  }

  FVideoDisabled = 0;
  FVideoCodecName.clear();
  FVideoStreamCopy = 0;
  FVideoCopyFallback.clear();
}

void TCustomFFmpeg::NewAudioStream(AVFormatContext* output) {
  const int fileIndex = OutputIndexOf(*this, output);
  CheckCopy(output, AVMEDIA_TYPE_AUDIO, FAudioStreamCopy, FAudioCopyFallback, FAudioCodecName);
  AVCodecID id = AV_CODEC_ID_NONE;
  const AVCodec* encoder = FAudioStreamCopy ? nullptr : ChooseEncoder(output, FAudioCodecName, AVMEDIA_TYPE_AUDIO, id);
  AVStream* stream = AddStream(output, AVMEDIA_TYPE_AUDIO);
  TOutputCodec& slot = FOutputCodecs[fileIndex][stream->index];
  FBitstreamFilters[fileIndex][stream->index] = FAudioBitstreamFilters;
  FAudioBitstreamFilters = nullptr;
  AVCodecContext* options = FCodecOptionContexts[AVMEDIA_TYPE_AUDIO];
  const bool globalHeader = output->oformat->flags & AVFMT_GLOBALHEADER;
  if (globalHeader && options) options->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;

  if (FAudioCodecTag) stream->codecpar->codec_tag = FAudioCodecTag;
  if (FAudioStreamCopy) {
    slot.StreamCopy = true;
  } else {
    AVCodecContext* codec = NewEncoderContext(slot, stream, encoder, AVMEDIA_TYPE_AUDIO, id);
    if (FAudioCodecTag) codec->codec_tag = FAudioCodecTag;
    if (globalHeader) codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    CopyGenericOptions(codec, options, AV_OPT_FLAG_AUDIO_PARAM | AV_OPT_FLAG_ENCODING_PARAM);
    if (FAudioQScale > -99999.0f) {
      codec->flags |= AV_CODEC_FLAG_QSCALE;
      codec->global_quality = static_cast<int>(FF_QP2LAMBDA * FAudioQScale);
    }
    codec->thread_count = FThreadCount;
    av::av_channel_layout_uninit(&codec->ch_layout);
    av::av_channel_layout_default(&codec->ch_layout, FAudioChannels);
    AVChannelLayout layout{};
    if (NearestChannelLayout(encoder, codec->ch_layout, layout)) {
      Log(1, ChannelChange(encoder, codec->ch_layout.nb_channels, layout.nb_channels));
      av::av_channel_layout_uninit(&codec->ch_layout);
      codec->ch_layout = layout;
    }
    // A rate the encoder does not write becomes the nearest one it writes; the sound is resampled.
    codec->sample_rate = NearestSampleRate(encoder, FAudioSampleRate);
    if (codec->sample_rate != FAudioSampleRate) Log(1, SampleRateChange(encoder, FAudioSampleRate, codec->sample_rate));
    codec->time_base = AVRational{1, codec->sample_rate};
    // The encoder's preferred sample format; the audio output converts to it.
    if (encoder && encoder->sample_fmts) codec->sample_fmt = encoder->sample_fmts[0];
  }
  SetLanguage(stream, FAudioLanguage);

  FAudioDisabled = 0;
  FAudioCodecName.clear();
  FAudioStreamCopy = 0;
  FAudioCopyFallback.clear();
}

void TCustomFFmpeg::NewSubtitleStream(AVFormatContext* output) {
  const int fileIndex = OutputIndexOf(*this, output);
  AVCodecID id = AV_CODEC_ID_NONE;
  const AVCodec* encoder =
      FSubtitleStreamCopy ? nullptr : ChooseEncoder(output, FSubtitleCodecName, AVMEDIA_TYPE_SUBTITLE, id);
  AVStream* stream = AddStream(output, AVMEDIA_TYPE_SUBTITLE);
  TOutputCodec& slot = FOutputCodecs[fileIndex][stream->index];
  FBitstreamFilters[fileIndex][stream->index] = FSubtitleBitstreamFilters;
  FSubtitleBitstreamFilters = nullptr;

  if (FSubtitleStreamCopy) {
    slot.StreamCopy = true;
  } else {
    AVCodecContext* codec = NewEncoderContext(slot, stream, encoder, AVMEDIA_TYPE_SUBTITLE, id);
    // The recorded subtitle options reach the subtitle encoder, as video and audio options reach theirs.
    CopyGenericOptions(codec, FCodecOptionContexts[AVMEDIA_TYPE_SUBTITLE],
                       AV_OPT_FLAG_SUBTITLE_PARAM | AV_OPT_FLAG_ENCODING_PARAM);
  }
  SetLanguage(stream, FSubtitleLanguage);

  FSubtitleDisabled = 0;
  FSubtitleCodecName.clear();
  FSubtitleStreamCopy = 0;
}

void TCustomFFmpeg::CheckInputStreamKinds(bool& hasVideo, bool& hasAudio, bool& hasSubtitle) {
  hasVideo = hasAudio = hasSubtitle = false;
  for (int i = 0; i < FInputFileCount; ++i) {
    const AVFormatContext* input = FInputFiles[i];
    for (unsigned k = 0; k < input->nb_streams; ++k) {
      switch (input->streams[k]->codecpar->codec_type) {
        case AVMEDIA_TYPE_VIDEO: hasVideo |= !IsCoverArt(input->streams[k]); break;
        case AVMEDIA_TYPE_AUDIO: hasAudio = true; break;
        case AVMEDIA_TYPE_SUBTITLE: hasSubtitle = true; break;
        case AVMEDIA_TYPE_UNKNOWN:
        case AVMEDIA_TYPE_DATA:
        case AVMEDIA_TYPE_ATTACHMENT: break;
        default: throw FFMpegException("invalid codec_type of input file");
      }
    }
  }
}

// ---- The output file ---------------------------------------------------------------------------

namespace {
// The output being created: on failure its streams' encoder contexts, its file and its context go.
struct TPendingOutput {
  TCustomFFmpeg& Engine;
  int Index;
  AVFormatContext* Context = nullptr;
  bool FileCreated = false;

  ~TPendingOutput() {
    if (!Context) return;
    for (int s = 0; s < MAX_STREAMS; ++s) {
      av::avcodec_free_context(&Engine.FOutputCodecs[Index][s].Context);
      Engine.FOutputCodecs[Index][s] = TOutputCodec{};
      av::av_bsf_free(&Engine.FBitstreamFilters[Index][s]);
    }
    if (FileCreated) {
      av::avio_closep(&Context->pb);
      struct stat info {};
      if (stat(Context->url, &info) == 0 && S_ISREG(info.st_mode) && info.st_size == 0) unlink(Context->url);
    }
    av::avformat_free_context(Context);
  }
};

// Muxer options only some muxers declare ("muxrate", "update"), recorded by the generic option setter:
// set on this muxer where it declares them. Demuxer options recorded alongside are not its business.
void ApplyMuxerPrivateOptions(AVFormatContext* output, const AVDictionary* options) {
  if (!output->priv_data) return;
  const AVDictionaryEntry* entry = nullptr;
  while ((entry = av::av_dict_get(options, "", entry, AV_DICT_IGNORE_SUFFIX)))
    if (av::av_opt_find(output->priv_data, entry->key, nullptr, 0, 0))
      av::av_opt_set(output->priv_data, entry->key, entry->value, 0);
}

// Whether the muxer writes one file per picture and so needs a number pattern in the name. The
// image sequence muxer no longer says so itself; it needs one unless it rewrites a single file.
bool NeedsNumberPattern(AVFormatContext* output) {
  if (output->oformat->flags & AVFMT_NEEDNUMBER) return true;
  if (std::strcmp(output->oformat->name, "image2") != 0) return false;
  int64_t update = 0;
  av::av_opt_get_int(output, "update", AV_OPT_SEARCH_CHILDREN, &update);
  return update == 0;
}

void SetMetadata(AVFormatContext* output, const char* key, const std::string& value) {
  if (!value.empty()) av::av_dict_set(&output->metadata, key, value.c_str(), 0);
}
}  // namespace

bool TCustomFFmpeg::OpenOutputFile(const std::string& fileName) {
  struct TConsumeFormats {
    TCustomFFmpeg& Engine;
    ~TConsumeFormats() {
      Engine.FOutputFormat = nullptr;
      Engine.FInputFormat = nullptr;
      Engine.FDemuxerSettingsGiven = 0;
    }
  } consume{*this};
  const char* name = fileName.c_str();

  if (FOutputFileCount >= MAX_FILES) {
    FLastErrorText = Format("%s: too many output files (at most %d)", name, MAX_FILES);
    return false;
  }
  const AVOutputFormat* format = FOutputFormat ? FOutputFormat : av::av_guess_format(nullptr, name, nullptr);
  if (!format) {
    FLastErrorText = Format("Unable to find a suitable output format for '%s'", name);
    return false;
  }
  TPendingOutput output{*this, FOutputFileCount};
  const int allocated = av::avformat_alloc_output_context2(&output.Context, format, nullptr, name);
  if (allocated < 0 || !output.Context) {
    FLastErrorText = OpenErrorText(fileName, allocated < 0 ? allocated : AVERROR(ENOMEM));
    return false;
  }
  AVFormatContext* context = output.Context;
  ApplyMuxerPrivateOptions(context, FFormatPrivateOptions);

  // Which streams to create: what the muxer carries by default or the options ask for, and only
  // kinds some input has.
  bool useVideo = format->video_codec != AV_CODEC_ID_NONE || !FVideoCodecName.empty() || FVideoStreamCopy;
  bool useAudio = format->audio_codec != AV_CODEC_ID_NONE || !FAudioCodecName.empty() || FAudioStreamCopy;
  bool useSubtitle =
      format->subtitle_codec != AV_CODEC_ID_NONE || !FSubtitleCodecName.empty() || FSubtitleStreamCopy;
  if (FInputFileCount > 0) {
    bool hasVideo, hasAudio, hasSubtitle;
    try {
      CheckInputStreamKinds(hasVideo, hasAudio, hasSubtitle);
    } catch (const FFMpegException& e) {
      FLastErrorText = Format("check_audio_video_sub_inputs fail: %s", e.what());
      return false;
    }
    useVideo = useVideo && hasVideo;
    useAudio = useAudio && hasAudio;
    useSubtitle = useSubtitle && hasSubtitle;
  }
  if (FSubtitleDisabled) useSubtitle = false;

  struct TStreamKind {
    bool Wanted;
    int& Disabled;
    void (TCustomFFmpeg::*Create)(AVFormatContext*);
    const char* Failure;
  };
  const TStreamKind kinds[] = {
      {useVideo && !FVideoDisabled, FVideoDisabled, &TCustomFFmpeg::NewVideoStream, "new_video_stream fail: %s"},
      {useAudio && !FAudioDisabled, FAudioDisabled, &TCustomFFmpeg::NewAudioStream, "new_audio_stream fail: %s"},
      {useSubtitle, FSubtitleDisabled, &TCustomFFmpeg::NewSubtitleStream, "new_subtitle_stream fail: %s"},
  };
  for (const TStreamKind& kind : kinds) {
    if (!kind.Wanted) continue;
    try {
      (this->*kind.Create)(context);
    } catch (const FFMpegException& e) {
      FLastErrorText = Format(kind.Failure, e.what());
      return false;
    }
  }
  // "vn", "an" and "sn" apply to this output only, also when they kept its stream from being made.
  for (const TStreamKind& kind : kinds) kind.Disabled = 0;

  if (FRecTimestamp != 0) SetMetadata(context, "creation_time", CreationTime(FRecTimestamp));
  SetMetadata(context, "title", FTitle);
  SetMetadata(context, "artist", FAuthor);
  if (std::strcmp(format->name, "rm") == 0) SetMetadata(context, "author", FAuthor);
  SetMetadata(context, "copyright", FCopyright);
  SetMetadata(context, "comment", FComment);
  SetMetadata(context, "album", FAlbum);
  if (FYear > 0) SetMetadata(context, "date", std::to_string(FYear));
  if (FTrack > 0) SetMetadata(context, "track", std::to_string(FTrack));
  SetMetadata(context, "genre", FGenre);

  if (NeedsNumberPattern(context) && !av::av_filename_number_test(name)) {
    FLastErrorText = OpenErrorText(fileName, IMAGE_NUMBER_PATTERN_ERROR);
    return false;
  }

  if (!(format->flags & AVFMT_NOFILE)) {
    // An input is never written over.
    for (int i = 0; i < FInputFileCount; ++i) {
      if (FInputFiles[i]->url && SameFile(FInputFiles[i]->url, name)) {
        FLastErrorText = Format("Could not open '%s': it is input file #%d", name, i);
        return false;
      }
    }
    if (av::avio_open(&context->pb, name, AVIO_FLAG_WRITE) < 0) {
      FLastErrorText = Format("Could not open '%s'", name);
      return false;
    }
    output.FileCreated = true;
  }

  // Muxer parameters: the mpeg-ps preload and the gif loop count where the muxer has them.
  av::av_opt_set_int(context, "preload", static_cast<int64_t>(FMuxPreload * 1000000), AV_OPT_SEARCH_CHILDREN);
  context->max_delay = static_cast<int>(FMuxMaxDelay * 1000000);
  av::av_opt_set_int(context, "loop", FLoopOutput, AV_OPT_SEARCH_CHILDREN);
  CopyGenericOptions(context, FFormatOptionContext, AV_OPT_FLAG_ENCODING_PARAM);

  FOutputFiles[FOutputFileCount++] = context;
  output.Context = nullptr;
  return true;
}
