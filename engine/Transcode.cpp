// Transcode set-up: builds the run's tables, pairs every output stream with the input stream that
// feeds it, prepares copied and encoded codecs, opens encoders and decoders, copies metadata and
// writes the headers, then hands over to the packet loop. Every failure releases what the run holds,
// in a fixed order, before the exception leaves.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>

#include "EncodePipeline.h"
#include "EncoderLimits.h"
#include "FFmpeg.h"
#include "Format.h"
#include "InputLength.h"
#include "StreamCopy.h"
#include "StreamLanguage.h"

namespace {

// Marked noreturn so that callers can use it like a throw. Every failure in the set-up becomes an
// FFMpegException, which Transcode catches to release the run.
[[noreturn]] void Fail(const std::string& message) { throw FFMpegException(message); }

AVMediaType InputType(const TInputStreamState& ist) { return ist.Stream->codecpar->codec_type; }

// Whether an input stream may feed an output stream of this type when no map names it.
bool CanFeed(const TInputStreamState& ist, AVMediaType type) { return InputType(ist) == type && !IsCoverArt(ist.Stream); }

// The inputs' interrupt callback: a stop request aborts a blocked read. Outputs get none, so that a
// stopped run still writes its packets and trailers.
int StopRequestedCallback(void* opaque) { return static_cast<std::atomic<bool>*>(opaque)->load() ? 1 : 0; }

// An owned picture buffer in the given format and size.
AVFrame* AllocPicture(int format, int width, int height) {
  AVFrame* picture = av::av_frame_alloc();
  if (!picture) return nullptr;
  picture->format = format;
  picture->width = width;
  picture->height = height;
  // Any bad format or size, or a failed 32-byte-aligned buffer allocation, frees the frame.
  // av_frame_free nulls the pointer, so the caller gets nullptr.
  if (format < 0 || width <= 0 || height <= 0 || av::av_frame_get_buffer(picture, 32) < 0) av::av_frame_free(&picture);
  return picture;
}

// The codec of an input stream for a message: its name, or the container's tag for it when the
// libraries do not know it ("codec tag DWVW").
std::string CodecOfStream(const AVCodecParameters* parameters) {
  // The tag is read low byte first: bytes 'a','b','c','d' at shifts 0, 8, 16 and 24 give "codec
  // tag abcd". A single unprintable byte switches the whole tag to hexadecimal.
  if (parameters->codec_id != AV_CODEC_ID_NONE) return av::avcodec_get_name(parameters->codec_id);
  if (parameters->codec_tag == 0) return "an unknown codec";
  std::string tag;
  for (int shift = 0; shift < 32; shift += 8) {
    const unsigned char c = (parameters->codec_tag >> shift) & 0xff;
    if (!std::isprint(c)) return Format("codec tag 0x%x", parameters->codec_tag);
    tag += static_cast<char>(c);
  }
  return "codec tag " + tag;
}

// A failure's fixed message, then what went wrong in the converter's terms, then the library's words.
std::string WithReasons(const std::string& message, const std::string& reason, const std::string& libraryWords) {
  // With message "M", reason "R" and words "W" the result is "M: R (the library says: W)". Without
  // a reason it is "M: the library says: W", and with neither it is "M" alone.
  std::string text = message;
  if (!reason.empty()) text += ": " + reason;
  if (!libraryWords.empty())
    text += reason.empty() ? ": the library says: " + libraryWords : " (the library says: " + libraryWords + ")";
  return text;
}

// Unlike Trim, every byte up to and including the space counts as blank, so control characters at
// either end of the SDP text are removed too.
std::string Trimmed(const char* text) {
  std::string result(text);
  auto blank = [](unsigned char c) { return c <= ' '; };
  while (!result.empty() && blank(result.back())) result.pop_back();
  size_t first = 0;
  while (first < result.size() && blank(result[first])) ++first;
  return result.substr(first);
}

}  // namespace

int64_t TCustomFFmpeg::StreamStartOffset(const AVFormatContext* input, const AVStream* stream) const {
  // With copied timestamps no stream is shifted. Otherwise LateStreamShift decides, using the
  // run's dts delta threshold.
  return FCopyTimestamps ? 0 : LateStreamShift(input, stream, FDtsDeltaThreshold);
}

AVMediaType OutputType(const TOutputStreamState& ost) {
  const AVMediaType type = ost.Stream->codecpar->codec_type;
  // Before an encoder opens, the output stream's parameters may still be unset; the encoder
  // context's type stands in then. A copied stream without an encoder keeps the parameters' type.
  if (type != AVMEDIA_TYPE_UNKNOWN || !ost.Enc) return type;
  return ost.Enc->codec_type;
}

void TCustomFFmpeg::Transcode() {
  // Set-up runs in a fixed order: tables and sources, working packets and frame, codec
  // preparation, encoders, decoders, metadata, headers, then the packet loop. The catch below
  // relies on this order to know what to release.
  TTranscodeRun run;
  try {
    BuildRunTables(run);
    run.Packet = av::av_packet_alloc();
    run.OutPacket = av::av_packet_alloc();
    run.Frame = av::av_frame_alloc();
    // All three are checked together. Whatever was allocated before the failure is freed by
    // FreeRunTables in the catch.
    if (!run.Packet || !run.OutPacket || !run.Frame) Fail("av_mallocz fail");
    PrepareCodecs(run);
    for (TOutputStreamState& ost : run.OutputStreams)
      if (ost.EncodingNeeded) OpenEncoder(run, ost);
    // The outputs are described once their encoders are open: channel layouts, sample formats and
    // extradata are only known then.
    for (int i = 0; i < FOutputFileCount; ++i) av::av_dump_format(FOutputFiles[i], i, FOutputFiles[i]->url, 1);
    LogStreamMapping(run);
    // This is decided before the decoders open, because a video decoder's thread count depends on
    // it.
    const bool encodersOnThreads = EncodesOnThreads(run);
    for (TInputStreamState& ist : run.InputStreams)
      if (ist.DecodingNeeded && !DecoderOpen(ist)) {
        AVCodecContext* dec = DecoderContext(ist);
        if (encodersOnThreads && dec->codec_type == AVMEDIA_TYPE_VIDEO)
          dec->thread_count = DecoderThreadsBesideEncoders();
        OpenDecoder(ist);
      }
    // The metadata maps are applied before the headers, since the header carries the file's
    // metadata.
    CopyMetaData();
    WriteHeaders(run);
    StartCutAtKeyFrame(run);
    // The encoder threads start only after every header is written and just before packets flow.
    if (encodersOnThreads) FEncodePipeline = std::make_unique<TEncodePipeline>(*this, run.OutputStreams);
    FTimerStart = av::av_gettime_relative();
    run.LastReportTime = FTimerStart;
    RunPacketLoop(run);
    EndRun(run);
  } catch (...) {
    // The encoder threads stop before their encoders close.
    FEncodePipeline.reset();
    // Encoders close before decoders, and both close before the tables that hold their stream
    // states are cleared, because the opened lists point into those tables.
    CloseOpenedEncoders();
    CloseOpenedDecoders();
    FreeRunTables(run);
    // Only when header writing was attempted; earlier failures have created no file content worth
    // removing.
    if (run.HeadersWritten) DiscardPartialOutputs();
    // The original exception leaves unchanged once everything is released.
    throw;
  }
}

void TCustomFFmpeg::BuildRunTables(TTranscodeRun& run) {
  // Input streams of all files are flattened into one vector, with FirstStream as each file's
  // offset. Two inputs of 2 and 3 streams give offsets 0 and 2 and five entries, and stream #1.1
  // is entry 3.
  int inputStreams = 0;
  run.InputFiles.resize(FInputFileCount);
  for (int i = 0; i < FInputFileCount; ++i) {
    run.InputFiles[i].FirstStream = inputStreams;
    run.InputFiles[i].StreamCount = static_cast<int>(FInputFiles[i]->nb_streams);
    inputStreams += run.InputFiles[i].StreamCount;
  }
  run.InputStreams.resize(inputStreams);
  for (int i = 0; i < FInputFileCount; ++i) {
    AVFormatContext* input = FInputFiles[i];
    // Every input gets the stop callback, so a stop request can interrupt a blocked read on any of
    // them.
    input->interrupt_callback.callback = StopRequestedCallback;
    input->interrupt_callback.opaque = &FStopRequested;
    for (int k = 0; k < run.InputFiles[i].StreamCount; ++k) {
      TInputStreamState& ist = run.InputStreams[run.InputFiles[i].FirstStream + k];
      ist.FileIndex = i;
      ist.StreamIndex = k;
      ist.Stream = input->streams[k];
      // A decoder context already prepared for this input stream is reused; otherwise
      // DecoderContext creates one when it is needed.
      ist.Dec = k < static_cast<int>(FInputCodecs[i].size()) ? FInputCodecs[i][k] : nullptr;
      // Discard, the clocks (Pts, NextPts, IsStart) and RateEmuFrames start at their defaults.
      ist.TsOffset = StreamStartOffset(input, ist.Stream);
      // Rate emulation applies only to video streams of inputs that asked for it; the start time
      // is taken now.
      ist.RateEmulation = FInputRateEmulation[i] && ist.Stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO;
      if (ist.RateEmulation) ist.RateEmuStart = av::av_gettime_relative();
    }
  }

  int outputStreams = 0;
  for (int i = 0; i < FOutputFileCount; ++i) {
    // An output without streams fails the run, with the lacking stream kinds appended when that
    // explains it.
    if (FOutputFiles[i]->nb_streams == 0) Fail("Output file does not contain any stream" + MissingStreamReason());
    outputStreams += static_cast<int>(FOutputFiles[i]->nb_streams);
  }

  // Maps are all-or-nothing: with any map given, there must be exactly one for each output stream,
  // indexed by the flat output position.
  if (FStreamMapCount > 0 && FStreamMapCount != outputStreams)
    Fail("Number of stream maps must match number of output streams");
  // The file index is checked before the stream count is read, so an out-of-range file never
  // indexes run.InputFiles.
  auto exists = [&](int file, int stream) {
    return file >= 0 && file < FInputFileCount && stream >= 0 && stream < run.InputFiles[file].StreamCount;
  };
  for (int m = 0; m < FStreamMapCount; ++m) {
    const TStreamMap& map = FStreamMaps[m];
    if (!exists(map.FileIndex, map.StreamIndex))
      Fail(Format("Could not find input stream #%d.%d", map.FileIndex, map.StreamIndex));
    if (!exists(map.SyncFileIndex, map.SyncStreamIndex))
      Fail(Format("Could not find sync stream #%d.%d", map.SyncFileIndex, map.SyncStreamIndex));
  }

  run.OutputStreams.resize(outputStreams);
  int n = 0;
  // Output streams are flattened in file order; n is the same flat position that indexes
  // FStreamMaps in SelectSources.
  for (int f = 0; f < FOutputFileCount; ++f)
    for (int s = 0; s < static_cast<int>(FOutputFiles[f]->nb_streams); ++s, ++n) {
      TOutputStreamState& ost = run.OutputStreams[n];
      ost.FileIndex = f;
      ost.StreamIndex = s;
      ost.Stream = FOutputFiles[f]->streams[s];
      // Streams at or beyond MAX_STREAMS have no codec slot; a null Enc makes them copies in
      // PrepareCodecs.
      ost.Enc = s < MAX_STREAMS ? FOutputCodecs[f][s].Context : nullptr;
    }
  SelectSources(run);
}

// Why an output got no stream, as the kinds the inputs lack: an audio-only output of a silent
// video, a video-only output of a sound file, an input without either. Empty when that is not why.
std::string TCustomFFmpeg::MissingStreamReason() {
  bool hasVideo = false, hasAudio = false, hasSubtitle = false;
  // With no input there is nothing to inspect, and the caller's message stands alone.
  if (FInputFileCount == 0) return "";
  try {
    // A failure while inspecting the inputs only drops the explanation; the caller still raises
    // its own message.
    CheckInputStreamKinds(hasVideo, hasAudio, hasSubtitle);
  } catch (const FFMpegException&) {
    return "";
  }
  // Example: a single input with video but no audio gives ": the input <url> has no audio".
  const char* lacking = !hasVideo && !hasAudio ? "no video and no audio"
                        : !hasAudio             ? "no audio"
                        : !hasVideo             ? "no video"
                                                : nullptr;
  if (!lacking) return "";
  if (FInputFileCount == 1 && FInputFiles[0]->url) return Format(": the input %s has %s", FInputFiles[0]->url, lacking);
  return Format(": the inputs have %s", lacking);
}

int TCustomFFmpeg::FindProgramStream(TTranscodeRun& run, AVMediaType type) {
  // Only programs whose id equals FProgramID are searched, across every input file. A program
  // stream index past the file's stream count is skipped.
  for (int i = 0; i < FInputFileCount; ++i) {
    const AVFormatContext* input = FInputFiles[i];
    const TInputFileState& file = run.InputFiles[i];
    for (unsigned p = 0; p < input->nb_programs; ++p) {
      const AVProgram* program = input->programs[p];
      if (program->id != FProgramID) continue;
      for (unsigned j = 0; j < program->nb_stream_indexes; ++j) {
        const int stream = static_cast<int>(program->stream_index[j]);
        if (stream >= file.StreamCount) continue;
        const int candidate = file.FirstStream + stream;
        const TInputStreamState& ist = run.InputStreams[candidate];
        // Only a stream whose Discard is still set qualifies; SelectSources clears it once a
        // stream is chosen. The result is a flat index into run.InputStreams, or -1.
        if (ist.Discard && CanFeed(ist, type)) return candidate;
      }
    }
  }
  return -1;
}

void TCustomFFmpeg::SelectSources(TTranscodeRun& run) {
  const int inputStreams = static_cast<int>(run.InputStreams.size());
  for (size_t n = 0; n < run.OutputStreams.size(); ++n) {
    TOutputStreamState& ost = run.OutputStreams[n];
    // Sources are chosen in flat output order, so an earlier output stream claims an input stream
    // before a later one of the same type.
    const AVMediaType type = OutputType(ost);
    AVFormatContext* output = FOutputFiles[ost.FileIndex];
    int source = -1;
    if (FStreamMapCount > 0) {
      const TStreamMap& map = FStreamMaps[n];
      source = run.InputFiles[map.FileIndex].FirstStream + map.StreamIndex;
      // A mapped stream must have the output's media type. The output's layout is dumped first, so
      // the log shows which stream was meant.
      if (InputType(run.InputStreams[source]) != type) {
        av::av_dump_format(output, ost.FileIndex, output->url, 1);
        Fail(Format("Codec type mismatch for mapping #%d.%d -> #%d.%d", map.FileIndex, map.StreamIndex, ost.FileIndex,
                    ost.StreamIndex));
      }
    } else {
      if (FProgramID != 0) {
        // With a program id there is no fallback outside that program: nothing found there fails
        // below.
        source = FindProgramStream(run, type);
      } else {
        // First choice: the first input stream of the right type that no output has claimed yet.
        for (int k = 0; k < inputStreams && source < 0; ++k)
          if (run.InputStreams[k].Discard && CanFeed(run.InputStreams[k], type)) source = k;
        // Several outputs of one type may share the last input stream of that type.
        for (int k = inputStreams - 1; k >= 0 && source < 0; --k)
          if (CanFeed(run.InputStreams[k], type)) source = k;
      }
      if (source < 0) {
        av::av_dump_format(output, ost.FileIndex, output->url, 1);
        Fail(Format("Could not find input stream matching output stream #%d.%d", ost.FileIndex, ost.StreamIndex));
      }
    }
    ost.SourceIndex = source;
    // A cleared Discard marks the stream as used. Its packets are kept, and later unmapped outputs
    // prefer other streams.
    run.InputStreams[source].Discard = 0;
    // Copied packets keep their timestamps, and muxers need a pts on every packet: the demuxer
    // fills in those the container leaves out (mpeg-ps gives none to reordered pictures).
    if (ost.StreamIndex >= MAX_STREAMS || FOutputCodecs[ost.FileIndex][ost.StreamIndex].StreamCopy)
      FInputFiles[run.InputStreams[source].FileIndex]->flags |= AVFMT_FLAG_GENPTS;
    if (FStreamMapCount > 0) {
      const TStreamMap& map = FStreamMaps[n];
      // A map may name a different stream to synchronise with. Without maps the source is its own
      // sync stream, which LogStreamMapping then leaves out of the log.
      ost.SyncSource = &run.InputStreams[run.InputFiles[map.SyncFileIndex].FirstStream + map.SyncStreamIndex];
    } else {
      ost.SyncSource = &run.InputStreams[source];
    }
  }
}

void TCustomFFmpeg::PrepareCodecs(TTranscodeRun& run) {
  for (size_t n = 0; n < run.OutputStreams.size(); ++n) {
    TOutputStreamState& ost = run.OutputStreams[n];
    TInputStreamState& ist = run.InputStreams[ost.SourceIndex];
    // A language already set on the output is kept. Otherwise the input's language is cut to its
    // first three characters: "english" becomes "eng".
    if (!av::av_dict_get(ost.Stream->metadata, "language", nullptr, 0)) {
      const AVDictionaryEntry* language = av::av_dict_get(ist.Stream->metadata, "language", nullptr, 0);
      if (language) av::av_dict_set(&ost.Stream->metadata, "language", std::string(language->value, 0, 3).c_str(), 0);
    }
    // Every disposition flag of the source carries over as a whole, default and forced included.
    ost.Stream->disposition = ist.Stream->disposition;

    const bool copy = ost.StreamIndex >= MAX_STREAMS || FOutputCodecs[ost.FileIndex][ost.StreamIndex].StreamCopy;
    if (copy)
      PrepareStreamCopy(ost, ist);
    else
      PrepareEncoding(ost, ist);
    // Only encoded streams with a pass flag get a log file. n is the flat index, the same one
    // OpenEncoder uses for libx264's stats file.
    if (ost.EncodingNeeded && (ost.Enc->flags & (AV_CODEC_FLAG_PASS1 | AV_CODEC_FLAG_PASS2)))
      OpenPassLogFile(ost, static_cast<int>(n));
  }
}

void TCustomFFmpeg::PrepareStreamCopy(TOutputStreamState& ost, TInputStreamState& ist) {
  const AVCodecParameters* in = ist.Stream->codecpar;
  switch (in->codec_type) {
    case AVMEDIA_TYPE_AUDIO:
      // Changing the volume needs decoded samples, so any volume other than 256 is refused with a
      // copied audio stream.
      if (FAudioVolume != 256) Fail("-acodec copy and -vol are incompatible (frames are not decoded)");
      break;
    case AVMEDIA_TYPE_VIDEO:
      if (FCustomHookCallback) Fail("-vcodec copy and CustomHook are incompatible (frames are not decoded)");
      if (FUsingVHook) Fail("-vcodec copy and -vhook are incompatible (frames are not decoded)");
      break;
    case AVMEDIA_TYPE_SUBTITLE:
      break;
    default:
      Fail("invalid codec_type of output stream");
  }
  // The output may not hold it (its creation could not know the source: no input yet, or a map).
  const AVFormatContext* output = FOutputFiles[ost.FileIndex];
  // The plan may refuse the stream for this container, or name a bitstream filter that turns the
  // packets into the form the container keeps.
  const TCopyPlan plan = PlanStreamCopy(output->oformat, ist.Stream, ContainerLabel(output->oformat, output->url));
  if (!plan.Refusal.empty()) Fail(plan.Refusal);

  AVCodecParameters* out = ost.Stream->codecpar;
  // The tag is saved before avcodec_parameters_copy overwrites it. The output's own tag wins, then
  // the encoder context's; the input's tag is used only when KeepsCodecTag allows it for this
  // muxer.
  unsigned int tag = out->codec_tag;
  if (tag == 0 && ost.Enc) tag = ost.Enc->codec_tag;
  if (av::avcodec_parameters_copy(out, in) < 0) Fail("av_mallocz fail");
  if (tag == 0 && KeepsCodecTag(output->oformat, in->codec_id, in->codec_tag)) tag = in->codec_tag;
  out->codec_tag = tag;

  if (in->codec_type == AVMEDIA_TYPE_AUDIO) {
    if ((out->block_align == 1 && out->codec_id == AV_CODEC_ID_MP3) || out->codec_id == AV_CODEC_ID_AC3)
      out->block_align = 0;
  } else if (in->codec_type == AVMEDIA_TYPE_VIDEO) {
    // The display shape: the codec's sample aspect, else the one the input's container gave.
    const AVRational aspect = in->sample_aspect_ratio.num > 0 ? in->sample_aspect_ratio : ist.Stream->sample_aspect_ratio;
    // The aspect goes to both the parameters and the stream, so the muxer sees the same shape in
    // either place.
    out->sample_aspect_ratio = ost.Stream->sample_aspect_ratio = aspect;
    ost.Stream->avg_frame_rate = ist.Stream->avg_frame_rate;
    ost.Stream->r_frame_rate = ist.Stream->r_frame_rate;
  }
  // The stream's side data goes along: a rotation (display matrix), stereo or spherical layout.
  for (int i = 0; i < ist.Stream->nb_side_data; ++i) {
    const AVPacketSideData& side = ist.Stream->side_data[i];
    // Each side-data entry is copied byte for byte. A failed allocation fails the run, and the
    // catch frees what was already set.
    uint8_t* data = av::av_stream_new_side_data(ost.Stream, side.type, side.size);
    if (!data) Fail("av_mallocz fail");
    memcpy(data, side.data, side.size);
  }
  // A time base of a millisecond or finer (matroska 1/1000, mpeg-ps 1/90000, mp4 1/12800) gives way
  // to the picture period, which frame-counting muxers such as avi need.
  AVRational timeBase = ist.Stream->time_base;
  const AVRational rate = ist.Stream->r_frame_rate;
  // Example: mpeg-ps at 1/90000 with r_frame_rate 25/1 gets 1/25, since 1/25 is longer than
  // 1/90000. A stream already at 1/25 (0.04) is left as it is.
  if (in->codec_type == AVMEDIA_TYPE_VIDEO && av_q2d(timeBase) <= 0.001 && rate.num > 0 && rate.den > 0 &&
      av_q2d(av_inv_q(rate)) > av_q2d(timeBase))
    timeBase = av_inv_q(rate);
  ost.Stream->time_base = timeBase;

  // Packets reach the filter in the output stream's time base; the stream takes the filtered form.
  if (plan.FormFilter && ost.StreamIndex < MAX_STREAMS) {
    AVBSFContext*& filters = FBitstreamFilters[ost.FileIndex][ost.StreamIndex];
    // Any filter left in this slot is freed first, so preparing a stream again does not leak it.
    av::av_bsf_free(&filters);
    filters = OpenFormFilter(plan.FormFilter, in, timeBase);
    // The output takes the filter's output parameters. The tag and, for video, the aspect are
    // restored afterwards, because the copy overwrites them.
    if (!filters || av::avcodec_parameters_copy(out, filters->par_out) < 0) Fail(plan.FormFilter + std::string(" fail"));
    out->codec_tag = tag;
    if (in->codec_type == AVMEDIA_TYPE_VIDEO) out->sample_aspect_ratio = ost.Stream->sample_aspect_ratio;
    LogF(1, "Stream #%d.%d is copied through %s", ost.FileIndex, ost.StreamIndex, plan.FormFilter);
    // The B-frame unpacking filter also needs a packet to hold a picture in; HeldPicture is freed
    // in FreeRunTables.
    if (std::strcmp(plan.FormFilter, UnpackBFramesFilter) == 0 && !(ost.HeldPicture = av::av_packet_alloc()))
      Fail("av_malloc fail");
  }
  // Counts the outputs that take this input's packets without decoding.
  ist.CopyOutputs += 1;
}

AVCodecContext* TCustomFFmpeg::DecoderContext(TInputStreamState& ist) {
  // A context already attached to the stream is returned as it is. Otherwise the file's slot is
  // used, the vector grown as needed and a new context filled from the stream's parameters.
  if (ist.Dec) return ist.Dec;
  std::vector<AVCodecContext*>& decoders = FInputCodecs[ist.FileIndex];
  if (static_cast<int>(decoders.size()) <= ist.StreamIndex) decoders.resize(ist.StreamIndex + 1, nullptr);
  // The context is also stored in FInputCodecs, so CloseDecoder can find and clear that slot when
  // it frees the context.
  AVCodecContext*& dec = decoders[ist.StreamIndex];
  if (!dec) {
    dec = av::avcodec_alloc_context3(av::avcodec_find_decoder(ist.Stream->codecpar->codec_id));
    if (!dec) Fail("av_mallocz fail");
    if (av::avcodec_parameters_to_context(dec, ist.Stream->codecpar) < 0) Fail("av_mallocz fail");
    dec->thread_count = FThreadCount;
  }
  ist.Dec = dec;
  return dec;
}

void TCustomFFmpeg::PrepareEncoding(TOutputStreamState& ost, TInputStreamState& ist) {
  AVCodecContext* enc = ost.Enc;
  // An output stream without an encoder context cannot be encoded, for example one beyond
  // MAX_STREAMS.
  if (!enc) Fail(Format("Unsupported codec for output stream #%d.%d", ost.FileIndex, ost.StreamIndex));
  const AVCodecContext* dec = DecoderContext(ist);

  switch (enc->codec_type) {
    case AVMEDIA_TYPE_AUDIO: {
      const int channels = enc->ch_layout.nb_channels;
      // The FIFO holds 16-bit samples for the encoder's channel count, starting at room for 1024
      // samples. An encoder with no channels fails with the FIFO message.
      ost.SampleFifo = channels > 0 ? av::av_audio_fifo_alloc(AV_SAMPLE_FMT_S16, channels, 1024) : nullptr;
      if (!ost.SampleFifo) Fail("av_fifo_init fail");
      // Resampling is needed when the rates differ, and also whenever the audio sync method is
      // above 1.
      ost.AudioResample = enc->sample_rate != dec->sample_rate || FAudioSyncMethod > 1;
      // An unset audio time base becomes one sample: 48000 Hz gives 1/48000.
      if (enc->time_base.num <= 0 || enc->time_base.den <= 0) enc->time_base = AVRational{1, enc->sample_rate};
      break;
    }
    case AVMEDIA_TYPE_VIDEO: {
      // Only the top and left crop bands are kept on the stream. SetUpPictureConversion reads the
      // crop and pad totals from the run's settings.
      ost.VideoCrop = (FCropTop + FCropBottom + FCropLeft + FCropRight) != 0;
      ost.VideoPad = (FPadTop + FPadBottom + FPadLeft + FPadRight) != 0;
      if (ost.VideoCrop) {
        ost.CropTopBand = FCropTop;
        ost.CropLeftBand = FCropLeft;
      }
      if (ost.VideoPad) {
        ost.PadTopBand = FPadTop;
        ost.PadBottomBand = FPadBottom;
        ost.PadLeftBand = FPadLeft;
        ost.PadRightBand = FPadRight;
      }
      int64_t flags = FSwsFlags;
      // A sws_flags value in the scale options overrides FSwsFlags for this and later streams.
      if (FScaleOptionContext && av::av_opt_get_int(FScaleOptionContext, "sws_flags", 0, &flags) >= 0)
        FSwsFlags = static_cast<int>(flags);
      if (const char* failure = SetUpPictureConversion(ost, dec->width, dec->height, dec->pix_fmt)) Fail(failure);
      // The deinterlacer's filter library is bound the first time a run needs it.
      if (FDeinterlace && !BindLibraryOnUse(AVFilterLibrary())) Fail(AVFilterLibrary().ErrorText());
      // An unset video time base defaults to 1/25, and below an unset subtitle time base to
      // 1/AV_TIME_BASE.
      if (enc->time_base.num <= 0 || enc->time_base.den <= 0) enc->time_base = AVRational{1, 25};
      break;
    }
    case AVMEDIA_TYPE_SUBTITLE:
      if (enc->time_base.num <= 0 || enc->time_base.den <= 0) enc->time_base = AVRational{1, AV_TIME_BASE};
      break;
    default:
      Fail("invalid codec_type of output stream");
  }
  // Both flags are set only after every check has passed. CloseOpenedEncoders and
  // CloseOpenedDecoders look at them when they release.
  ost.EncodingNeeded = 1;
  ist.DecodingNeeded = 1;
}

// Sets up crop, scale and pad for decoded pictures of this size and pixel format: the scaler when the
// cropped and padded picture is not already the encoder's, and the picture it writes into.
const char* TCustomFFmpeg::SetUpPictureConversion(TOutputStreamState& ost, int width, int height, int format) {
  const AVCodecContext* enc = ost.Enc;
  // Example: a 720x576 picture cropped by 8 on the left and 8 on the right leaves 704x576. Without
  // pads, a 704x576 encoder in the same pixel format needs no scaler; a 352x288 encoder needs one,
  // scaling 704x576 to 352x288.
  const int sourceWidth = width - (FCropLeft + FCropRight);
  const int sourceHeight = height - (FCropTop + FCropBottom);
  ost.VideoResample = enc->width != sourceWidth + (FPadLeft + FPadRight) ||
                      enc->height != sourceHeight + (FPadTop + FPadBottom) || enc->pix_fmt != format;
  ost.PictureWidth = width;
  ost.PictureHeight = height;
  ost.PictureFormat = format;
  // The encoder-sized picture is allocated once and reused on later calls. Padding alone needs it
  // even when there is no scaling.
  if ((ost.VideoPad || ost.VideoResample) && !ost.ResamplePicture) {
    ost.ResamplePicture = AllocPicture(enc->pix_fmt, enc->width, enc->height);
    if (!ost.ResamplePicture) return ost.VideoResample ? "Cannot allocate temp picture, check pix fmt" : "avpicture_alloc fail";
  }
  if (!ost.VideoResample) return nullptr;
  const int targetWidth = enc->width - (FPadLeft + FPadRight);
  const int targetHeight = enc->height - (FPadTop + FPadBottom);
  // Without a known input format no scaler can be built, so it fails here with its own message.
  if (format == AV_PIX_FMT_NONE) return "Cannot get resampling context: the input's pixel format is not known";
  // The scaler asserts on a pixel format it does not know (a damaged header may give one), which would
  // end the program: such formats are refused here.
  if (sourceWidth <= 0 || sourceHeight <= 0 || targetWidth <= 0 || targetHeight <= 0 ||
      av::sws_isSupportedInput(static_cast<AVPixelFormat>(format)) <= 0 || av::sws_isSupportedOutput(enc->pix_fmt) <= 0)
    return "Cannot get resampling context";
  // sws_getCachedContext returns the existing context when the parameters have not changed, and
  // replaces it otherwise.
  ost.ScaleContext = av::sws_getCachedContext(ost.ScaleContext, sourceWidth, sourceHeight,
                                              static_cast<AVPixelFormat>(format), targetWidth, targetHeight,
                                              enc->pix_fmt, FSwsFlags, nullptr, nullptr, nullptr);
  if (!ost.ScaleContext) return "Cannot get resampling context";
  ost.ResampleHeight = sourceHeight;
  return nullptr;
}

std::string TCustomFFmpeg::PassLogFileName(int position) const {
  // Example: with no name set, position 0 gives "ffmpeg2pass-0.log". The name is capped at 1023
  // characters.
  std::string name = (FPassLogFileName.empty() ? std::string("ffmpeg2pass") : FPassLogFileName) + "-" +
                     std::to_string(position) + ".log";
  if (name.size() > 1023) name.resize(1023);
  return name;
}

void TCustomFFmpeg::OpenPassLogFile(TOutputStreamState& ost, int position) {
  const std::string name = PassLogFileName(position);
  AVCodecContext* enc = ost.Enc;
  // The first pass writes a new file, kept open on the stream until FreeRunTables closes it.
  if (enc->flags & AV_CODEC_FLAG_PASS1) {
    ost.PassLogFile = fopen(name.c_str(), "w");
    if (!ost.PassLogFile) Fail("creat file fail: " + name);
    return;
  }
  FILE* file = fopen(name.c_str(), "r");
  if (!file) Fail("creat open fail: " + name);
  long size = 0;
  // A failed seek leaves the size at 0, so the second pass gets empty statistics instead of
  // failing here.
  if (fseek(file, 0, SEEK_END) == 0) size = std::max(ftell(file), 0L);
  fseek(file, 0, SEEK_SET);
  char* text = static_cast<char*>(av::av_malloc(static_cast<size_t>(size) + 1));
  if (!text) {
    fclose(file);
    Fail("Could not allocate log buffer");
  }
  const size_t read = fread(text, 1, static_cast<size_t>(size), file);
  fclose(file);
  // fread may read less than the size, so the terminator goes after what was actually read.
  text[read] = '\0';
  av::av_freep(&enc->stats_in);
  // The encoder context now owns the buffer; CloseEncoder frees it with av_freep.
  enc->stats_in = text;
}

void TCustomFFmpeg::LogStreamMapping(TTranscodeRun& run) {
  // Nothing is logged when verbosity is negative or no log callback is set.
  if (FVerbose < 0 || !FLogCallback) return;
  Log(1, "Stream mapping:");
  for (const TOutputStreamState& ost : run.OutputStreams) {
    const TInputStreamState& source = run.InputStreams[ost.SourceIndex];
    LogF(1, "  Stream #%d.%d -> #%d.%d", source.FileIndex, source.StreamIndex, ost.FileIndex, ost.StreamIndex);
    if (ost.SyncSource != &source) LogF(1, " [sync #%d.%d]", ost.SyncSource->FileIndex, ost.SyncSource->StreamIndex);
  }
}

bool TCustomFFmpeg::DecoderOpen(const TInputStreamState& ist) const {
  // A linear search by address. The entries point into run.InputStreams, which is not resized once
  // the tables are built.
  return std::find(FOpenedDecoders.begin(), FOpenedDecoders.end(), &ist) != FOpenedDecoders.end();
}

void TCustomFFmpeg::LogUnusedOptions(AVDictionary* options) {
  const AVDictionaryEntry* entry = nullptr;
  // avcodec_open2 and avformat_write_header take out the options they consume, so whatever is left
  // was not used.
  while ((entry = av::av_dict_get(options, "", entry, AV_DICT_IGNORE_SUFFIX)))
    LogF(2, "Option '%s' was not used", entry->key);
}

void TCustomFFmpeg::OpenEncoder(TTranscodeRun& run, TOutputStreamState& ost) {
  AVCodecContext* enc = ost.Enc;
  // The context's own codec is used when it has one; otherwise the encoder is looked up by id.
  const AVCodec* codec = enc->codec ? enc->codec : av::avcodec_find_encoder(enc->codec_id);
  if (!codec) Fail(Format("Unsupported codec for output stream #%d.%d", ost.FileIndex, ost.StreamIndex));

  // Global headers go in the container when the muxer asks for them, unless "vglobal" chose otherwise.
  const AVOutputFormat* format = FOutputFiles[ost.FileIndex]->oformat;
  // "vglobal" set to a non-zero value keeps a video encoder's global header out of the container.
  if ((format->flags & AVFMT_GLOBALHEADER) && !(enc->codec_type == AVMEDIA_TYPE_VIDEO && FVideoGlobalHeader != 0))
    enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;

  TInputStreamState& ist = run.InputStreams[ost.SourceIndex];
  if (enc->codec_type == AVMEDIA_TYPE_SUBTITLE) {
    // Text subtitle encoders take the style header the source's decoder makes when it opens.
    if (!DecoderOpen(ist)) OpenDecoder(ist);
    if (ist.Dec->subtitle_header && !enc->subtitle_header) {
      // One extra zeroed byte terminates the header copy.
      enc->subtitle_header = static_cast<uint8_t*>(av::av_mallocz(ist.Dec->subtitle_header_size + 1));
      if (!enc->subtitle_header) Fail("av_mallocz fail");
      memcpy(enc->subtitle_header, ist.Dec->subtitle_header, ist.Dec->subtitle_header_size);
      enc->subtitle_header_size = ist.Dec->subtitle_header_size;
    }
  }

  AVDictionary* options = nullptr;
  // Codec types 0 to 4 have their own private options. They are copied because opening the codec
  // consumes the copy.
  if (enc->codec_type >= 0 && enc->codec_type < 5) av::av_dict_copy(&options, FCodecPrivateOptions[enc->codec_type], 0);
  // libx264 keeps its own statistics file: give it the run's name for this stream.
  if ((enc->flags & (AV_CODEC_FLAG_PASS1 | AV_CODEC_FLAG_PASS2)) && strcmp(codec->name, "libx264") == 0 &&
      !av::av_dict_get(options, "stats", nullptr, 0)) {
    // The flat position matches the one PrepareCodecs passes to OpenPassLogFile, so both name the
    // same statistics file.
    const int position = static_cast<int>(&ost - run.OutputStreams.data());
    av::av_dict_set(&options, "stats", PassLogFileName(position).c_str(), 0);
  }
  int result;
  // Known before the open: a failed open resets the context's settings.
  const std::string refusal = RefusalReason(codec, enc);
  // Collects the library's messages during the open, so a failure can quote its last line.
  TLibraryMessageCapture libraryMessages;
  {
    // CodecLock keeps opens and closes from running at the same time.
    std::lock_guard lock(CodecLock);
    // A sound bit rate the encoder does not take at this rate and channel count becomes the nearest
    // one it takes.
    const int64_t bitRate = OpeningBitRate(codec, enc, options);
    if (bitRate != enc->bit_rate) {
      Log(1, BitRateChange(codec, enc->bit_rate, bitRate, enc->sample_rate));
      enc->bit_rate = bitRate;
    }
    result = av::avcodec_open2(enc, codec, &options);
    // The encoder is recorded only on success, at the front of the list, so cleanup closes the
    // newest one first.
    if (result >= 0) FOpenedEncoders.push_front(&ost);
  }
  LogUnusedOptions(options);
  av::av_dict_free(&options);
  if (result < 0)
    Fail(WithReasons(Format("Error while opening codec for output stream #%d.%d - maybe incorrect parameters such as "
                            "bit_rate, rate, width or height",
                            ost.FileIndex, ost.StreamIndex),
                     refusal, LastLibraryLine(libraryMessages.Text())));
  // FExtraSize grows by the extradata size of every encoder that opens.
  FExtraSize += enc->extradata_size;

  // The stream describes what the encoder makes; its extradata exists only after the open.
  if (av::avcodec_parameters_from_context(ost.Stream->codecpar, enc) < 0) Fail("av_mallocz fail");
  // The stream takes the encoder's time base; the muxer may still change it when the header is
  // written.
  ost.Stream->time_base = enc->time_base;
  if (enc->codec_type == AVMEDIA_TYPE_VIDEO) ost.Stream->sample_aspect_ratio = enc->sample_aspect_ratio;
}

void TCustomFFmpeg::OpenDecoder(TInputStreamState& ist) {
  AVCodecContext* dec = DecoderContext(ist);
  const AVCodec* codec = dec->codec ? dec->codec : av::avcodec_find_decoder(dec->codec_id);
  if (!codec)
    Fail(Format("Unsupported codec (id=%d) for input stream #%d.%d", static_cast<int>(ist.Stream->codecpar->codec_id),
                ist.FileIndex, ist.StreamIndex) +
         ": the media libraries cannot decode " + CodecOfStream(ist.Stream->codecpar));
  // The decoder is told the time base of the packets it will receive.
  dec->pkt_timebase = ist.Stream->time_base;
  AVDictionary* options = nullptr;
  if (dec->codec_type >= 0 && dec->codec_type < 5) av::av_dict_copy(&options, FCodecPrivateOptions[dec->codec_type], 0);
  int result;
  {
    std::lock_guard lock(CodecLock);
    result = av::avcodec_open2(dec, codec, &options);
    // As with encoders, the decoder is recorded only when it opened, so cleanup never frees a
    // context that failed to open.
    if (result >= 0) FOpenedDecoders.push_front(&ist);
  }
  LogUnusedOptions(options);
  av::av_dict_free(&options);
  if (result < 0) Fail(Format("Error while opening codec for input stream #%d.%d", ist.FileIndex, ist.StreamIndex));
}

void TCustomFFmpeg::CopyMetaData() {
  for (int m = 0; m < FMetaDataMapCount; ++m) {
    const TMetaDataMap& map = FMetaDataMaps[m];
    // Both indices are checked before anything is copied. Copying with flags 0 overwrites existing
    // keys, so for a key several maps set, the later map wins.
    if (map.OutFile < 0 || map.OutFile >= FOutputFileCount)
      Fail(Format("Invalid output file index %d map_meta_data(%d,%d)", map.OutFile, map.OutFile, map.InFile));
    if (map.InFile < 0 || map.InFile >= FInputFileCount)
      Fail(Format("Invalid input file index %d map_meta_data(%d,%d)", map.InFile, map.OutFile, map.InFile));
    av::av_dict_copy(&FOutputFiles[map.OutFile]->metadata, FInputFiles[map.InFile]->metadata, 0);
  }
}

void TCustomFFmpeg::WriteHeaders(TTranscodeRun& run) {
  bool allRtp = true;
  for (int i = 0; i < FOutputFileCount; ++i) {
    AVFormatContext* output = FOutputFiles[i];
    AVDictionary* options = nullptr;
    av::av_dict_copy(&options, FFormatPrivateOptions, 0);
    // Set before the write, so a header that fails halfway still leads the catch in Transcode to
    // remove the partial output.
    run.HeadersWritten = true;
    // The language spellings are fixed before the header stores them.
    SpellLanguagesForContainer(output);
    TLibraryMessageCapture libraryMessages;
    const int result = av::avformat_write_header(output, &options);
    LogUnusedOptions(options);
    av::av_dict_free(&options);
    if (result < 0) {
      LogF(2, "%s", MediaErrorText(result).c_str());
      Fail(WithReasons(Format("Could not write header for output file #%d (incorrect codec parameters ?)", i), "",
                       LastLibraryLine(libraryMessages.Text())));
    }
    if (strcmp(output->oformat->name, "rtp") != 0) allRtp = false;
  }
  // An SDP description is logged only when every output is rtp and a log callback is set.
  if (allRtp && FOutputFileCount > 0 && FLogCallback) {
    // The buffer is zeroed, so the text stays terminated.
    char sdp[2048] = {};
    if (av::av_sdp_create(FOutputFiles, FOutputFileCount, sdp, sizeof sdp) >= 0) Log(1, "SDP: " + Trimmed(sdp));
  }
}

void TCustomFFmpeg::CloseEncoder(TOutputStreamState& ost) {
  std::lock_guard lock(CodecLock);
  if (ost.Enc) {
    // Frees the second pass's statistics that OpenPassLogFile attached.
    av::av_freep(&ost.Enc->stats_in);
    // The output codec slot that holds this context is cleared, so nothing frees it a second time.
    if (ost.StreamIndex < MAX_STREAMS && FOutputCodecs[ost.FileIndex][ost.StreamIndex].Context == ost.Enc)
      FOutputCodecs[ost.FileIndex][ost.StreamIndex].Context = nullptr;
    av::avcodec_free_context(&ost.Enc);
  }
  // The stream is taken off the list even when it has no context, so the loops in
  // CloseOpenedEncoders always move on.
  FOpenedEncoders.remove(&ost);
}

void TCustomFFmpeg::CloseDecoder(TInputStreamState& ist) {
  std::lock_guard lock(CodecLock);
  if (ist.Dec) {
    std::vector<AVCodecContext*>& decoders = FInputCodecs[ist.FileIndex];
    if (ist.StreamIndex < static_cast<int>(decoders.size()) && decoders[ist.StreamIndex] == ist.Dec)
      decoders[ist.StreamIndex] = nullptr;
    av::avcodec_free_context(&ist.Dec);
  }
  FOpenedDecoders.remove(&ist);
}

void TCustomFFmpeg::CloseOpenedEncoders() {
  // Entries whose EncodingNeeded is clear are dropped without freeing; CloseEncoder removes each
  // one it frees.
  while (!FOpenedEncoders.empty()) {
    TOutputStreamState* ost = FOpenedEncoders.front();
    if (ost->EncodingNeeded)
      CloseEncoder(*ost);
    else
      FOpenedEncoders.pop_front();
  }
}

void TCustomFFmpeg::CloseOpenedDecoders() {
  while (!FOpenedDecoders.empty()) {
    TInputStreamState* ist = FOpenedDecoders.front();
    if (ist->DecodingNeeded)
      CloseDecoder(*ist);
    else
      FOpenedDecoders.pop_front();
  }
}

void TCustomFFmpeg::FreeRunTables(TTranscodeRun& run) {
  // FBitBuffer is freed with the run, together with the per-stream converters, FIFOs, pictures,
  // scalers, filters' held packets and pass files below.
  av::av_freep(&FBitBuffer);
  run.InputFiles.clear();
  for (TInputStreamState& ist : run.InputStreams) {
    av::swr_free(&ist.SampleConverter);
    av::av_channel_layout_uninit(&ist.ConverterLayout);
  }
  run.InputStreams.clear();
  for (TOutputStreamState& ost : run.OutputStreams) {
    if (ost.PassLogFile) {
      fclose(ost.PassLogFile);
      ost.PassLogFile = nullptr;
    }
    if (ost.SampleFifo) {
      av::av_audio_fifo_free(ost.SampleFifo);
      ost.SampleFifo = nullptr;
    }
    av::av_frame_free(&ost.ResamplePicture);
    if (ost.ScaleContext) {
      av::sws_freeContext(ost.ScaleContext);
      ost.ScaleContext = nullptr;
    }
    av::swr_free(&ost.AudioResampler);
    av::av_packet_free(&ost.HeldPicture);
    // ReleaseEncoderWork frees whatever encoding work the stream still holds.
    ReleaseEncoderWork(ost);
  }
  run.OutputStreams.clear();
  av::av_packet_free(&run.Packet);
  av::av_packet_free(&run.OutPacket);
  av::av_frame_free(&run.Frame);
}

// A run that failed after writing began leaves no file that looks like a finished conversion: the
// outputs it was writing are closed and removed. Outputs that are not regular files stay.
void TCustomFFmpeg::DiscardPartialOutputs() {
  for (int i = 0; i < FOutputFileCount; ++i) {
    AVFormatContext* output = FOutputFiles[i];
    // Outputs that do not use a file, that have no I/O context open, or that have no url are
    // skipped.
    if (!output || (output->oformat->flags & AVFMT_NOFILE) || !output->pb || !output->url) continue;
    // The I/O context is closed before the file is removed.
    av::avio_closep(&output->pb);
    struct stat info {};
    // Only regular files are removed, and the removal is logged only when it succeeds.
    if (stat(output->url, &info) == 0 && S_ISREG(info.st_mode) && unlink(output->url) == 0)
      LogF(1, "Removed the incomplete output file '%s'", output->url);
  }
}
