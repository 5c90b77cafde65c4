// Input opening: opens one input with the options set so far, learns its streams, gives every stream
// its decoder context and copies the streams' properties into the engine state, so that output
// options set afterwards start from the input's values.
#include <algorithm>
#include <filesystem>

#include "CodecNames.h"
#include "FFmpeg.h"
#include "Format.h"
#include "FrameRates.h"
#include "InputLength.h"
#include "OpenErrors.h"
#include "ShownAspect.h"
#include "TextConversions.h"

namespace {
// The demuxer settings the engine's option values stand for, as open options of the library.
// Only values the options gave go in: a demuxer that knows the key would take a default or an
// earlier input's value over what its file says, and would reject "0x0" or "0/0".
AVDictionary* DemuxerOptions(const TCustomFFmpeg& engine) {
  AVDictionary* options = nullptr;
  const auto given = [&engine](TDemuxerSetting setting) { return (engine.FDemuxerSettingsGiven & setting) != 0; };
  if (given(dsSampleRate) && engine.FAudioSampleRate > 0)
    av::av_dict_set(&options, "sample_rate", std::to_string(engine.FAudioSampleRate).c_str(), 0);
  if (given(dsChannels) && engine.FAudioChannels > 0) {
    AVChannelLayout layout{};
    av::av_channel_layout_default(&layout, engine.FAudioChannels);
    char text[64] = {};
    if (av::av_channel_layout_describe(&layout, text, sizeof text) > 0) av::av_dict_set(&options, "ch_layout", text, 0);
    av::av_channel_layout_uninit(&layout);
  }
  if (given(dsFrameRate) && engine.FFrameRate.Num > 0 && engine.FFrameRate.Den > 0)
    av::av_dict_set(&options, "framerate", Format("%d/%d", engine.FFrameRate.Num, engine.FFrameRate.Den).c_str(), 0);
  const int width = engine.FFrameWidth + engine.FPadLeft + engine.FPadRight;
  const int height = engine.FFrameHeight + engine.FPadTop + engine.FPadBottom;
  if (given(dsFrameSize) && width > 0 && height > 0) av::av_dict_set(&options, "video_size", Format("%dx%d", width, height).c_str(), 0);
  if (given(dsPixelFormat) && engine.FFramePixFmt != AV_PIX_FMT_NONE) {
    if (const char* name = av::av_get_pix_fmt_name(static_cast<AVPixelFormat>(engine.FFramePixFmt)))
      av::av_dict_set(&options, "pixel_format", name, 0);
  }
  // The image sequence demuxer's loop count.
  if (engine.FLoopInput) av::av_dict_set(&options, "loop", std::to_string(engine.FLoopInput).c_str(), 0);
  // Demuxer options only some demuxers declare, recorded by the generic option setter.
  av::av_dict_copy(&options, engine.FFormatPrivateOptions, 0);
  return options;
}

// Format options the user gave that this demuxer did not take (a muxer's option is naturally left).
void LogUnusedPrivateOptions(TCustomFFmpeg& engine, const AVDictionary* leftOver, const std::string& fileName) {
  const AVDictionaryEntry* entry = nullptr;
  while ((entry = av::av_dict_get(leftOver, "", entry, AV_DICT_IGNORE_SUFFIX)))
    if (av::av_dict_get(engine.FFormatPrivateOptions, entry->key, nullptr, 0))
      engine.LogF(2, "Option '%s' not used when opening '%s'", entry->key, fileName.c_str());
}

bool HasExtension(const std::string& fileName, const char* extension) {
  return LowerCase(std::filesystem::path(fileName).extension().string()) == extension;
}

// The decoders named by "vcodec", "acodec" and "scodec" for this input, found before the open.
struct TForcedDecoders {
  const AVCodec* Video = nullptr;
  const AVCodec* Audio = nullptr;
  const AVCodec* Subtitle = nullptr;

  const AVCodec* For(AVMediaType type) const {
    return type == AVMEDIA_TYPE_VIDEO ? Video : type == AVMEDIA_TYPE_AUDIO ? Audio
                                            : type == AVMEDIA_TYPE_SUBTITLE ? Subtitle
                                                                            : nullptr;
  }
};

// The input being opened and the decoder contexts made for it; released unless it is kept.
struct TPendingInput {
  AVFormatContext* Context = nullptr;
  std::vector<AVCodecContext*> Decoders;

  ~TPendingInput() {
    for (AVCodecContext*& decoder : Decoders) av::avcodec_free_context(&decoder);
    if (Context) av::avformat_close_input(&Context);
  }
};
}  // namespace

bool TCustomFFmpeg::OpenInputFile(const std::string& fileName) {
  // The per-file options apply to this opening only, whatever its outcome.
  struct TConsumePerFileOptions {
    TCustomFFmpeg& Engine;
    ~TConsumePerFileOptions() {
      Engine.FInputFormat = nullptr;
      Engine.FOutputFormat = nullptr;
      Engine.FVideoChannel = 0;
      Engine.FRateEmulation = 0;
      Engine.FDemuxerSettingsGiven = 0;
      Engine.FVideoCodecName.clear();
      Engine.FAudioCodecName.clear();
      Engine.FSubtitleCodecName.clear();
    }
  } consume{*this};

  if (FInputFileCount >= MAX_FILES) {
    FLastErrorText = Format("%s: too many input files (at most %d)", fileName.c_str(), MAX_FILES);
    return false;
  }

  TPendingInput input;
  input.Context = av::avformat_alloc_context();
  if (!input.Context) {
    FLastErrorText = OpenErrorText(fileName, AVERROR(ENOMEM));
    return false;
  }

  // Decoders forced by name for the streams of each kind.
  TForcedDecoders forced;
  const std::pair<const std::string*, const AVCodec**> names[] = {
      {&FVideoCodecName, &forced.Video}, {&FAudioCodecName, &forced.Audio}, {&FSubtitleCodecName, &forced.Subtitle}};
  const AVMediaType types[] = {AVMEDIA_TYPE_VIDEO, AVMEDIA_TYPE_AUDIO, AVMEDIA_TYPE_SUBTITLE};
  for (int i = 0; i < 3; ++i) {
    if (names[i].first->empty()) continue;
    *names[i].second = FindCodecByName(*names[i].first, types[i], false, FLastErrorText);
    if (!*names[i].second) return false;
  }

  CopyGenericOptions(input.Context, FFormatOptionContext, AV_OPT_FLAG_DECODING_PARAM);
  if (forced.Video) {
    input.Context->video_codec_id = forced.Video->id;
    input.Context->video_codec = forced.Video;
  }
  if (FUsingPgmYuv) input.Context->video_codec_id = AV_CODEC_ID_PGMYUV;
  if (forced.Audio) {
    input.Context->audio_codec_id = forced.Audio->id;
    input.Context->audio_codec = forced.Audio;
  }
  if (forced.Subtitle) {
    input.Context->subtitle_codec_id = forced.Subtitle->id;
    input.Context->subtitle_codec = forced.Subtitle;
  }

  AVDictionary* openOptions = DemuxerOptions(*this);
  const bool formatForced = FInputFormat != nullptr;
  // A failed open frees the context itself.
  TLibraryMessageCapture libraryMessages;
  const int opened = av::avformat_open_input(&input.Context, fileName.c_str(), FInputFormat, &openOptions);
  if (opened >= 0) LogUnusedPrivateOptions(*this, openOptions, fileName);
  av::av_dict_free(&openOptions);
  if (opened < 0) {
    input.Context = nullptr;
    // A demuxer that gives up on what it does not support (an AIFF codec tag it has no decoder
    // for) answers "invalid data" like one that finds a cut-off file; its own words tell them apart.
    const std::string unsupported = UnsupportedFeature(libraryMessages.Text());
    if (opened == AVERROR_INVALIDDATA && !unsupported.empty())
      FLastErrorText = Format("%s: the media libraries cannot decode this file (%s)", fileName.c_str(),
                              unsupported.c_str());
    else
      FLastErrorText = OpenErrorText(fileName, ExplainOpenFailure(fileName, formatForced, opened));
    return false;
  }
  AVFormatContext* context = input.Context;

  if (FProgramID != 0) {
    for (unsigned i = 0; i < context->nb_programs; ++i)
      if (context->programs[i]->id != FProgramID) context->programs[i]->discard = AVDISCARD_ALL;
  }

  int probed;
  {
    std::lock_guard lock(CodecLock);
    probed = av::avformat_find_stream_info(context, nullptr);
  }
  if (probed < 0 && FVerbose >= 0) {
    FLastErrorText = Format("%s: could not find codec parameters", fileName.c_str());
    return false;
  }

  for (unsigned i = 0; i < context->nb_streams; ++i) {
    AVStream* stream = context->streams[i];
    const AVCodecParameters* parameters = stream->codecpar;
    const AVMediaType type = parameters->codec_type;
    if (type < AVMEDIA_TYPE_UNKNOWN || type >= AVMEDIA_TYPE_NB) throw FFMpegException("invalid codec_type");

    // The stream's decoder context; it is opened by the transcode set-up when the stream is decoded.
    const AVCodec* decoder = forced.For(type);
    if (!decoder) decoder = av::avcodec_find_decoder(parameters->codec_id);
    AVCodecContext* codec = av::avcodec_alloc_context3(decoder);
    if (!codec || av::avcodec_parameters_to_context(codec, parameters) < 0) {
      av::avcodec_free_context(&codec);
      FLastErrorText = OpenErrorText(fileName, AVERROR(ENOMEM));
      return false;
    }
    input.Decoders.push_back(codec);
    codec->pkt_timebase = stream->time_base;
    codec->thread_count = FThreadCount;

    switch (IsCoverArt(stream) ? AVMEDIA_TYPE_ATTACHMENT : type) {
      case AVMEDIA_TYPE_VIDEO: {
        CopyGenericOptions(codec, FCodecOptionContexts[AVMEDIA_TYPE_VIDEO],
                           AV_OPT_FLAG_VIDEO_PARAM | AV_OPT_FLAG_DECODING_PARAM);
        FFrameHeight = codec->height;
        FFrameWidth = codec->width;
        const AVRational aspect = ShownSampleAspect(stream);
        FFrameAspectRatio = 0.0f;
        if (codec->height > 0) {
          if (aspect.num > 0 && aspect.den > 0)
            FFrameAspectRatio = static_cast<float>(static_cast<double>(aspect.num) / aspect.den * codec->width /
                                                   codec->height);
          // Without a sample aspect ratio the pixels are taken as square.
          if (FFrameAspectRatio == 0.0f) FFrameAspectRatio = static_cast<float>(codec->width) / codec->height;
        }
        // RealMedia video decoders report no pixel format before decoding; .rmvb files are 4:2:0.
        if (codec->pix_fmt == AV_PIX_FMT_NONE && HasExtension(fileName, ".rmvb")) codec->pix_fmt = AV_PIX_FMT_YUV420P;
        FFramePixFmt = codec->pix_fmt;
        const TInputFrameRate rate = EstimateFrameRate(context, stream);
        FFrameRate = TRational{rate.Rate.num, rate.Rate.den};
        FFrameRateVaries = rate.Varies;
        if (FVideoDisabled)
          stream->discard = AVDISCARD_ALL;
        else if (FVideoDiscard != 0)
          stream->discard = static_cast<AVDiscard>(FVideoDiscard);
        break;
      }
      case AVMEDIA_TYPE_AUDIO:
        CopyGenericOptions(codec, FCodecOptionContexts[AVMEDIA_TYPE_AUDIO],
                           AV_OPT_FLAG_AUDIO_PARAM | AV_OPT_FLAG_DECODING_PARAM);
        // A stream whose properties the probe could not learn keeps the values set so far.
        if (parameters->ch_layout.nb_channels > 0) FAudioChannels = parameters->ch_layout.nb_channels;
        if (parameters->sample_rate > 0) FAudioSampleRate = parameters->sample_rate;
        if (FAudioDisabled) stream->discard = AVDISCARD_ALL;
        break;
      case AVMEDIA_TYPE_SUBTITLE:
        if (FSubtitleDisabled) stream->discard = AVDISCARD_ALL;
        break;
      default:  // data, attachment, cover art, unknown
        break;
    }
  }

  // The start asked for ("ss"), from the input's own start.
  int64_t timestamp = FStartTime;
  if (context->start_time != AV_NOPTS_VALUE) timestamp += context->start_time;
  if (FStartTime != 0) {
    // A failed seek leaves the input at its start, which is not reported.
    av::av_seek_frame(context, -1, timestamp, AVSEEK_FLAG_BACKWARD);
    FStartTime = 0;
  }

  // The length the run converts: late streams moved to the start, as the transcode does.
  const int64_t length = FCopyTimestamps ? context->duration : ConvertedLength(context, FDtsDeltaThreshold);
  if (length != AV_NOPTS_VALUE && length / 1000 > FTotalDuration)
    FTotalDuration = static_cast<int>(std::min<int64_t>(length / 1000, INT32_MAX));

  const int index = FInputFileCount;
  FInputFiles[index] = context;
  FInputCodecs[index] = std::move(input.Decoders);
  input.Decoders.clear();
  input.Context = nullptr;
  FInputTsOffsets[index] = FCopyTimestamps ? FInputTsOffset : FInputTsOffset - timestamp;
  FInputRateEmulation[index] = FRateEmulation;
  if (FVerbose >= 0) av::av_dump_format(context, index, fileName.c_str(), 0);
  ++FInputFileCount;
  return true;
}
