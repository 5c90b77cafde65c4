/*
 * Decides whether an encoder takes a sample rate, channel layout, frame rate, pixel format or
 * picture size, picks the nearest value it does take, and words the messages that report a refusal
 * or a change. An encoder's own lists are used when it has them; kUnlistedLimits stands in for a
 * few encoders that list nothing, and H.263 sizes have their own check. OpeningBitRate finds an
 * audio bit rate by really opening throwaway codec contexts, first at the asked rate, then at
 * usual rates nearest first. LastLibraryLine picks the last non-blank line of captured library
 * output.
 */
#include "EncoderLimits.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <iterator>
#include <vector>

#include "Format.h"

namespace {

// Limits of encoders that do not list what they take but refuse anything else when they open:
// AMR-NB codes narrow-band mono speech only; the WMA encoders write at most 48 kHz and two channels;
// Vorbis has no set-up above 50 kHz.
struct TUnlistedLimits {
  AVCodecID Codec;
  int OnlySampleRate;  // 0: any up to MaxSampleRate
  int MaxSampleRate;   // 0: no limit
  int MaxChannels;     // 0: no limit
};
// These rows only matter where the encoder has no supported_samplerates or ch_layouts list; a
// list, when present, is what the Takes checks use.
constexpr TUnlistedLimits kUnlistedLimits[] = {
    {AV_CODEC_ID_AMR_NB, 8000, 0, 1},
    {AV_CODEC_ID_WMAV1, 0, 48000, 2},
    {AV_CODEC_ID_WMAV2, 0, 48000, 2},
    {AV_CODEC_ID_VORBIS, 0, 48000, 0},
};

// Null for a null encoder or a codec without a row, which the callers read as no limit.
const TUnlistedLimits* UnlistedLimitsOf(const AVCodec* encoder) {
  if (!encoder) return nullptr;
  for (const TUnlistedLimits& limits : kUnlistedLimits)
    if (limits.Codec == encoder->id) return &limits;
  return nullptr;
}

// Names of the codecs as users know them; others are shown by the library's short name in capitals.
struct TCodecTitle {
  AVCodecID Codec;
  const char* Title;
};
// Codecs without a row are named by avcodec_get_name in capitals in EncoderTitle.
constexpr TCodecTitle kCodecTitles[] = {
    {AV_CODEC_ID_MP3, "MP3"},           {AV_CODEC_ID_MP2, "MP2"},           {AV_CODEC_ID_AAC, "AAC"},
    {AV_CODEC_ID_AC3, "AC-3"},          {AV_CODEC_ID_AMR_NB, "AMR-NB"},     {AV_CODEC_ID_VORBIS, "Vorbis"},
    {AV_CODEC_ID_WMAV1, "WMA 1"},       {AV_CODEC_ID_WMAV2, "WMA 2"},       {AV_CODEC_ID_H263, "H.263"},
    {AV_CODEC_ID_H264, "H.264"},        {AV_CODEC_ID_MPEG4, "MPEG-4"},      {AV_CODEC_ID_MPEG1VIDEO, "MPEG-1 video"},
    {AV_CODEC_ID_MPEG2VIDEO, "MPEG-2 video"}, {AV_CODEC_ID_FLV1, "Flash video"}, {AV_CODEC_ID_RV10, "RealVideo 1"},
    {AV_CODEC_ID_RV20, "RealVideo 2"},  {AV_CODEC_ID_WMV2, "WMV 8"},        {AV_CODEC_ID_MSMPEG4V3, "MS MPEG-4"},
    {AV_CODEC_ID_RAWVIDEO, "uncompressed video"},
};

bool TakesSampleRate(const AVCodec* encoder, int rate) {
  if (!encoder) return true;
  if (encoder->supported_samplerates) {
    // The list ends at a zero entry; a listed encoder refuses every rate not on it, whatever the
    // table says.
    for (const int* listed = encoder->supported_samplerates; *listed; ++listed)
      if (*listed == rate) return true;
    return false;
  }
  const TUnlistedLimits* limits = UnlistedLimitsOf(encoder);
  if (!limits) return true;
  // AMR-NB takes 8000 and refuses 16000; WMA takes 44100 and refuses 96000.
  if (limits->OnlySampleRate) return rate == limits->OnlySampleRate;
  return limits->MaxSampleRate == 0 || rate <= limits->MaxSampleRate;
}

bool TakesChannelLayout(const AVCodec* encoder, const AVChannelLayout& layout) {
  if (!encoder) return true;
  if (encoder->ch_layouts) {
    // The list ends at a layout of zero channels; whole layouts are compared, not just their
    // channel counts.
    for (const AVChannelLayout* listed = encoder->ch_layouts; listed->nb_channels; ++listed)
      if (av::av_channel_layout_compare(listed, &layout) == 0) return true;
    return false;
  }
  const TUnlistedLimits* limits = UnlistedLimitsOf(encoder);
  // With a table row only the count is checked: WMA takes up to 2, AMR-NB 1, Vorbis any.
  return !limits || limits->MaxChannels == 0 || layout.nb_channels <= limits->MaxChannels;
}

bool TakesFrameRate(const AVCodec* encoder, AVRational rate) {
  if (!encoder || !encoder->supported_framerates) return true;
  // Exact rational comparison; the list ends at a zero numerator, and an encoder without a list
  // takes any rate.
  for (const AVRational* listed = encoder->supported_framerates; listed->num; ++listed)
    if (av_cmp_q(*listed, rate) == 0) return true;
  return false;
}

bool TakesPixelFormat(const AVCodec* encoder, AVPixelFormat format) {
  if (!encoder || !encoder->pix_fmts) return true;
  for (const AVPixelFormat* listed = encoder->pix_fmts; *listed != AV_PIX_FMT_NONE; ++listed)
    if (*listed == format) return true;
  return false;
}

// The only picture sizes of H.263 before H.263+.
bool TakesFrameSize(const AVCodec* encoder, int width, int height) {
  if (!encoder || encoder->id != AV_CODEC_ID_H263) return true;
  // Pairs are width then height.
  constexpr std::pair<int, int> sizes[] = {{128, 96}, {176, 144}, {352, 288}, {704, 576}, {1408, 1152}};
  return std::find(std::begin(sizes), std::end(sizes), std::pair{width, height}) != std::end(sizes);
}

}  // namespace

std::string EncoderTitle(const AVCodec* encoder) {
  if (!encoder) return "The encoder";
  for (const TCodecTitle& title : kCodecTitles)
    if (title.Codec == encoder->id) return std::string("The ") + title.Title + " encoder";
  std::string name = av::avcodec_get_name(encoder->id);
  for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return "The " + name + " encoder";
}

int NearestSampleRate(const AVCodec* encoder, int wanted) {
  // Past this line TakesSampleRate has refused, which needs a non-null encoder with a list or a
  // table row, so the lines below never read through null.
  if (wanted <= 0 || TakesSampleRate(encoder, wanted)) return wanted;
  if (encoder->supported_samplerates) {
    int best = encoder->supported_samplerates[0];
    for (const int* listed = encoder->supported_samplerates; *listed; ++listed) {
      const int distance = std::abs(*listed - wanted), bestDistance = std::abs(best - wanted);
      // Ties go to the higher rate: wanted 46050 with 44100 and 48000 listed is 1950 from each and
      // gives 48000; wanted 46000 gives 44100.
      if (distance < bestDistance || (distance == bestDistance && *listed > best)) best = *listed;
    }
    return best;
  }
  const TUnlistedLimits* limits = UnlistedLimitsOf(encoder);
  // A refused rate here is either not AMR-NB's 8000 or above the maximum, so the maximum is the
  // nearest.
  return limits->OnlySampleRate ? limits->OnlySampleRate : limits->MaxSampleRate;
}

bool NearestChannelLayout(const AVCodec* encoder, const AVChannelLayout& wanted, AVChannelLayout& layout) {
  // False leaves layout untouched and means no change; true means layout now holds the
  // replacement.
  if (wanted.nb_channels <= 0 || TakesChannelLayout(encoder, wanted)) return false;
  av::av_channel_layout_uninit(&layout);
  if (!encoder->ch_layouts) {
    // A table encoder refuses only when MaxChannels is set and exceeded, so its default layout of
    // MaxChannels is the nearest.
    av::av_channel_layout_default(&layout, UnlistedLimitsOf(encoder)->MaxChannels);
    return true;
  }
  const AVChannelLayout* best = encoder->ch_layouts;
  for (const AVChannelLayout* listed = encoder->ch_layouts; listed->nb_channels; ++listed) {
    const int distance = std::abs(listed->nb_channels - wanted.nb_channels);
    const int bestDistance = std::abs(best->nb_channels - wanted.nb_channels);
    // Ties go to fewer channels: wanted 3 with 2 and 4 listed gives 2. Equal counts in another
    // order give the first listed layout of that count.
    if (distance < bestDistance || (distance == bestDistance && listed->nb_channels < best->nb_channels))
      best = listed;
  }
  av::av_channel_layout_copy(&layout, best);
  return true;
}

std::string ChannelsText(int channels) {
  if (channels == 1) return "mono";
  if (channels == 2) return "stereo";
  return Format("%d-channel", channels);
}

std::string FramesPerSecondText(AVRational rate) {
  if (rate.den <= 0) return "?";
  // Three decimals, then trailing zeros and the point are dropped: 30000/1001 gives 29.97, 25/1
  // gives 25.
  std::string text = Format("%.3f", av_q2d(rate));
  while (text.back() == '0') text.pop_back();
  if (text.back() == '.') text.pop_back();
  return text;
}

std::string SampleRateChange(const AVCodec* encoder, int asked, int used) {
  return Format("%s cannot write %d Hz sound: %d Hz is used instead", EncoderTitle(encoder).c_str(), asked, used);
}

std::string ChannelChange(const AVCodec* encoder, int asked, int used) {
  return Format("%s cannot write %s sound: %s is used instead", EncoderTitle(encoder).c_str(),
                ChannelsText(asked).c_str(), ChannelsText(used).c_str());
}

std::string FrameRateChange(const AVCodec* encoder, AVRational asked, AVRational used) {
  return Format("%s cannot write %s fps: %s fps is used instead", EncoderTitle(encoder).c_str(),
                FramesPerSecondText(asked).c_str(), FramesPerSecondText(used).c_str());
}

std::string RefusalReason(const AVCodec* encoder, const AVCodecContext* context) {
  // An empty string means no refusal was found; the first failing check wins, audio rate before
  // channels, video size before rate before pixel format.
  if (!encoder || !context) return "";
  const std::string title = EncoderTitle(encoder);
  if (context->codec_type == AVMEDIA_TYPE_AUDIO) {
    if (!TakesSampleRate(encoder, context->sample_rate))
      return Format("%s cannot write %d Hz sound", title.c_str(), context->sample_rate);
    if (!TakesChannelLayout(encoder, context->ch_layout))
      return Format("%s cannot write %s sound", title.c_str(), ChannelsText(context->ch_layout.nb_channels).c_str());
  } else if (context->codec_type == AVMEDIA_TYPE_VIDEO) {
    if (!TakesFrameSize(encoder, context->width, context->height))
      return Format("%s cannot write pictures of %dx%d", title.c_str(), context->width, context->height);
    if (!TakesFrameRate(encoder, context->framerate))
      return Format("%s cannot write %s fps", title.c_str(), FramesPerSecondText(context->framerate).c_str());
    if (!TakesPixelFormat(encoder, context->pix_fmt)) {
      const char* name = av::av_get_pix_fmt_name(context->pix_fmt);
      return Format("%s cannot write %s pictures", title.c_str(), name ? name : "such");
    }
  }
  return "";
}

std::string LastLibraryLine(const std::string& captured) {
  std::string last;
  size_t start = 0;
  // Splits at newlines, trims whitespace on both sides (a carriage return included) and keeps the
  // last non-blank line: "a\n  b \n\n" gives "b"; nothing but blanks gives "".
  while (start < captured.size()) {
    size_t end = captured.find('\n', start);
    if (end == std::string::npos) end = captured.size();
    size_t first = start, past = end;
    while (first < past && std::isspace(static_cast<unsigned char>(captured[first]))) ++first;
    while (past > first && std::isspace(static_cast<unsigned char>(captured[past - 1]))) --past;
    if (past > first) last = captured.substr(first, past - first);
    start = end + 1;
  }
  return last;
}

namespace {
// Whether the encoder opens with the settings at this bit rate; the trial's messages stay out of the log.
bool OpensAt(const AVCodec* encoder, const AVCodecContext* settings, const AVDictionary* options, int64_t bitRate) {
  AVCodecContext* trial = av::avcodec_alloc_context3(encoder);
  if (!trial) return false;
  // Raising the log level offset keeps the trial's messages below what the log shows.
  trial->log_level_offset = AV_LOG_TRACE;
  trial->sample_rate = settings->sample_rate;
  trial->sample_fmt = settings->sample_fmt;
  trial->time_base = settings->time_base;
  // Only the audio settings are copied; the global header flag is dropped from the trial.
  trial->flags = settings->flags & ~AV_CODEC_FLAG_GLOBAL_HEADER;
  trial->global_quality = settings->global_quality;
  trial->bit_rate = bitRate;
  av::av_channel_layout_copy(&trial->ch_layout, &settings->ch_layout);
  AVDictionary* copy = nullptr;
  // The options are copied because avcodec_open2 takes from the dictionary it is given.
  av::av_dict_copy(&copy, options, 0);
  const bool opened = av::avcodec_open2(trial, encoder, &copy) >= 0;
  av::av_dict_free(&copy);
  av::avcodec_free_context(&trial);
  return opened;
}

// The usual audio bit rates, in kbit/s.
constexpr int kUsualBitRates[] = {8,  16, 24,  32,  40,  48,  56,  64,  80,  96,
                                  112, 128, 144, 160, 192, 224, 256, 320, 384, 448};
}  // namespace

int64_t OpeningBitRate(const AVCodec* encoder, const AVCodecContext* settings, const AVDictionary* options) {
  const int64_t asked = settings->bit_rate;
  // The asked rate is kept as it is for video, for a non-positive rate, under the quality-scale
  // flag, or when it opens.
  if (!encoder || settings->codec_type != AVMEDIA_TYPE_AUDIO || asked <= 0 ||
      (settings->flags & AV_CODEC_FLAG_QSCALE) || OpensAt(encoder, settings, options, asked))
    return asked;
  std::vector<int64_t> candidates;
  for (const int kbps : kUsualBitRates) candidates.push_back(int64_t{kbps} * 1000);
  // Nearest first; of two equally near, the lower.
  std::stable_sort(candidates.begin(), candidates.end(), [asked](int64_t a, int64_t b) {
    return std::llabs(a - asked) < std::llabs(b - asked);
  });
  for (const int64_t candidate : candidates)
    if (candidate != asked && OpensAt(encoder, settings, options, candidate)) return candidate;
  // With no usual rate opening either, the asked rate comes back unchanged.
  return asked;
}

std::string BitRateChange(const AVCodec* encoder, int64_t asked, int64_t used, int sampleRate) {
  // Rates are shown in whole kbit/s, truncated: 95999 bit/s shows as 95.
  return Format("%s cannot write %lld kbit/s sound at %d Hz: %lld kbit/s is used instead", EncoderTitle(encoder).c_str(),
                static_cast<long long>(asked / 1000), sampleRate, static_cast<long long>(used / 1000));
}
