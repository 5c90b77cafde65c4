#include "StreamCopy.h"

#include <cctype>
#include <cstring>
#include <initializer_list>

#include "Format.h"

namespace {

bool NamedOneOf(const AVOutputFormat* format, std::initializer_list<const char*> names) {
  for (const char* name : names)
    if (std::strcmp(format->name, name) == 0) return true;
  return false;
}

// The MPEG program stream muxers: they store any stream the libraries hand them, but their players
// find pictures only of the MPEG video codecs and H.264, and H.264 only with start codes.
bool IsProgramStream(const AVOutputFormat* format) { return NamedOneOf(format, {"mpeg", "vob", "dvd", "svcd", "vcd"}); }

// Muxers that need H.264 and HEVC with start codes (Annex B) rather than with length prefixes.
bool NeedsStartCodes(const AVOutputFormat* format) {
  return IsProgramStream(format) || NamedOneOf(format, {"mpegts", "h264", "hevc"});
}

// Rules a muxer does not enforce itself: it writes the stream but no player reads it back.
bool MuxerAccepts(const AVOutputFormat* format, const AVCodecParameters* in) {
  // FLV flags every sound but AAC and Speex with one of three rates; another rate is written wrong.
  if (std::strcmp(format->name, "flv") == 0 && in->codec_type == AVMEDIA_TYPE_AUDIO &&
      in->codec_id != AV_CODEC_ID_AAC && in->codec_id != AV_CODEC_ID_SPEEX)
    return in->sample_rate == 44100 || in->sample_rate == 22050 || in->sample_rate == 11025;
  if (IsProgramStream(format) && in->codec_type == AVMEDIA_TYPE_VIDEO)
    return in->codec_id == AV_CODEC_ID_MPEG1VIDEO || in->codec_id == AV_CODEC_ID_MPEG2VIDEO ||
           in->codec_id == AV_CODEC_ID_H264;
  // AVI times sound by its bytes: Vorbis and FLAC frames vary too much for that.
  if (std::strcmp(format->name, "avi") == 0 && in->codec_type == AVMEDIA_TYPE_AUDIO)
    return in->codec_id != AV_CODEC_ID_VORBIS && in->codec_id != AV_CODEC_ID_FLAC;
  // RealMedia's sound is AC-3 here: other sound loses its timing in it.
  if (std::strcmp(format->name, "rm") == 0 && in->codec_type == AVMEDIA_TYPE_AUDIO)
    return in->codec_id == AV_CODEC_ID_AC3;
  // WAV readers take its data as a run of bytes: only sound that is read so (PCM, ADPCM) or that a
  // reader finds the frames of (MPEG audio, AC-3) plays back.
  if (std::strcmp(format->name, "wav") == 0 && in->codec_type == AVMEDIA_TYPE_AUDIO)
    return (in->codec_id >= AV_CODEC_ID_FIRST_AUDIO && in->codec_id < AV_CODEC_ID_AMR_NB) ||
           in->codec_id == AV_CODEC_ID_MP2 || in->codec_id == AV_CODEC_ID_MP3 || in->codec_id == AV_CODEC_ID_AC3;
  return true;
}

// The filter that gives the packets the form the output needs, or none.
const char* FormFilterFor(const AVOutputFormat* format, const AVCodecParameters* in) {
  // ADTS sound (an .aac file, an MPEG transport stream) carries its set-up in every frame; containers
  // that keep the set-up once, in their header, take raw AAC frames.
  if (in->codec_id == AV_CODEC_ID_AAC && in->extradata_size == 0 && (format->flags & AVFMT_GLOBALHEADER))
    return "aac_adtstoasc";
  // DivX and XviD write B-pictures "packed" in AVI: a B-picture rides in the packet of the picture
  // before it and a placeholder packet follows. Other containers time every packet as one picture,
  // and their players know nothing of packing, so the pictures are unpacked there. The filter passes
  // streams without packed pictures through as they are.
  if (in->codec_id == AV_CODEC_ID_MPEG4 && !NamedOneOf(format, {"avi"})) return UnpackBFramesFilter;
  // MP4-style H.264 and HEVC (extradata beginning with version 1) have length-prefixed pictures.
  const bool lengthPrefixed = in->extradata_size > 0 && in->extradata[0] == 1;
  if (lengthPrefixed && NeedsStartCodes(format)) {
    if (in->codec_id == AV_CODEC_ID_H264) return "h264_mp4toannexb";
    if (in->codec_id == AV_CODEC_ID_HEVC) return "hevc_mp4toannexb";
  }
  return nullptr;
}

// Writes the muxer's header for one stream of these parameters into memory: the muxer's own checks
// of codecs, tags, sample rates and codec set-up. Returns its result.
int TrialHeader(const AVOutputFormat* format, const AVCodecParameters* parameters, AVRational timeBase,
                unsigned int tag) {
  AVFormatContext* context = nullptr;
  int result = av::avformat_alloc_output_context2(&context, format, nullptr, nullptr);
  if (result < 0) return result;
  AVStream* stream = av::avformat_new_stream(context, nullptr);
  if (!stream || av::avcodec_parameters_copy(stream->codecpar, parameters) < 0) {
    av::avformat_free_context(context);
    return AVERROR(ENOMEM);
  }
  stream->codecpar->codec_tag = tag;
  stream->time_base = timeBase;
  result = av::avio_open_dyn_buf(&context->pb);
  if (result >= 0) {
    result = av::avformat_write_header(context, nullptr);
    uint8_t* written = nullptr;
    av::avio_close_dyn_buf(context->pb, &written);
    av::av_free(written);
    context->pb = nullptr;
  }
  av::avformat_free_context(context);
  return result;
}

const char* KindName(AVMediaType type) {
  switch (type) {
    case AVMEDIA_TYPE_VIDEO: return "Video";
    case AVMEDIA_TYPE_AUDIO: return "Audio";
    case AVMEDIA_TYPE_SUBTITLE: return "Subtitle";
    default: return "Stream";
  }
}

}  // namespace

namespace {
// The position of the next picture (VOP) start code in an MPEG-4 Part 2 packet at or after `from`,
// or -1.
int NextMpeg4Picture(const uint8_t* data, int size, int from) {
  for (int i = from; i + 4 < size; ++i)
    if (data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1 && data[i + 3] == 0xB6) return i;
  return -1;
}
}  // namespace

bool IsMpeg4BPicture(const uint8_t* data, int size) {
  const int at = NextMpeg4Picture(data, size, 0);
  return at >= 0 && (data[at + 4] >> 6) == 2;
}

bool PacksTwoMpeg4Pictures(const uint8_t* data, int size) {
  const int first = NextMpeg4Picture(data, size, 0);
  return first >= 0 && NextMpeg4Picture(data, size, first + 4) >= 0;
}

bool KeepsCodecTag(const AVOutputFormat* format, AVCodecID id, unsigned int tag) {
  const AVCodecTag* const* tags = format->codec_tag;
  return !tags || av::av_codec_get_id(tags, tag) == id || av::av_codec_get_tag(tags, id) == 0;
}

AVBSFContext* OpenFormFilter(const char* name, const AVCodecParameters* parameters, AVRational timeBase) {
  const AVBitStreamFilter* filter = av::av_bsf_get_by_name(name);
  AVBSFContext* context = nullptr;
  if (!filter || av::av_bsf_alloc(filter, &context) < 0) return nullptr;
  context->time_base_in = timeBase;
  if (av::avcodec_parameters_copy(context->par_in, parameters) < 0 || av::av_bsf_init(context) < 0)
    av::av_bsf_free(&context);
  return context;
}

std::string ContainerLabel(const AVOutputFormat* format, const char* url) {
  std::string label;
  if (url) {
    const char* name = std::strrchr(url, '/');
    name = name ? name + 1 : url;
    if (const char* dot = std::strrchr(name, '.'); dot && dot[1]) label = dot + 1;
  }
  // Not an extension: a network address ("rtp://127.0.0.1:45004").
  for (const char c : label)
    if (!std::isalnum(static_cast<unsigned char>(c))) label.clear();
  if (label.empty() && format) label = std::string(format->name).substr(0, std::strcspn(format->name, ","));
  for (char& c : label) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return label;
}

TCopyPlan PlanStreamCopy(const AVOutputFormat* format, const AVStream* source, const std::string& container) {
  TCopyPlan plan;
  const AVCodecParameters* in = source->codecpar;
  const std::string refusal = Format("%s: %s cannot be stored in %s as it is", KindName(in->codec_type),
                                     av::avcodec_get_name(in->codec_id), container.c_str());
  if (in->codec_id == AV_CODEC_ID_NONE || av::avformat_query_codec(format, in->codec_id, FF_COMPLIANCE_NORMAL) == 0 ||
      !MuxerAccepts(format, in)) {
    plan.Refusal = refusal;
    return plan;
  }
  plan.FormFilter = FormFilterFor(format, in);
  AVBSFContext* filter = plan.FormFilter ? OpenFormFilter(plan.FormFilter, in, source->time_base) : nullptr;
  if (plan.FormFilter && !filter) {
    plan.Refusal = refusal;  // the libraries lack the filter
    return plan;
  }
  const AVCodecParameters* form = filter ? filter->par_out : in;
  const unsigned int tag = KeepsCodecTag(format, in->codec_id, in->codec_tag) ? in->codec_tag : 0;
  // Muxers that write no file of their own (image sequences) or packets for a network cannot write
  // into memory.
  const bool writesFile = !(format->flags & AVFMT_NOFILE) && !NamedOneOf(format, {"rtp", "rtp_mpegts"});
  if (writesFile && TrialHeader(format, form, source->time_base, tag) < 0) plan.Refusal = refusal;
  av::av_bsf_free(&filter);
  return plan;
}
