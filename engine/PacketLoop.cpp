// The packet loop of a run: chooses the input whose data is most needed, reads one packet, repairs
// its timestamps and hands it to ProcessInputPacket, which decodes it (or passes it on for stream
// copy) and feeds every output stream it is the source of. The end of the run drains decoders and
// encoders, writes the trailers and sends the final report; a stop request ends the run the same way.
#include <algorithm>
#include <climits>
#include <cmath>

#include "EncodePipeline.h"
#include "EncoderOutput.h"
#include "FFmpeg.h"
#include "Format.h"
#include "OutputSync.h"

namespace {

constexpr AVRational kMicroseconds{1, AV_TIME_BASE};
constexpr int kMinSampleBuffer = 192000;

// Where an output stream has got to, in seconds: the encoder's picture count for encoded video,
// otherwise what the muxer has been given.
double OutputPosition(const TOutputStreamState& ost) {
  if (ost.EncodingNeeded && OutputType(ost) == AVMEDIA_TYPE_VIDEO) return ost.SyncOpts * av_q2d(ost.Enc->time_base);
  const int64_t end = av::av_stream_get_end_pts(ost.Stream);
  return end == AV_NOPTS_VALUE ? 0.0 : end * av_q2d(ost.Stream->time_base);
}

// Whether an output stream takes nothing more before the recording time `limit` (microseconds). An
// encoded stream knows it from what it has handed to its encoder, against the same counts that cut
// it at "t": the muxer's position lags behind by the encoder's delay and may never get there (an AAC
// stream cut at 10 s holds its last partial frame back until the end), so waiting for the muxer
// would read and decode the whole input. Other streams go by what the muxer has been given.
bool RecordingTimeReached(const TOutputStreamState& ost, int64_t limit) {
  if (ost.EncodingNeeded && OutputType(ost) == AVMEDIA_TYPE_VIDEO)
    return ost.SyncOpts >= PicturesBeforeCut(limit, av_q2d(ost.Enc->time_base));
  if (ost.EncodingNeeded && OutputType(ost) == AVMEDIA_TYPE_AUDIO) {
    const int64_t queued = ost.SampleFifo ? av::av_audio_fifo_size(ost.SampleFifo) : 0;
    return ost.SyncOpts + queued >= SamplesBeforeCut(limit, ost.Enc->sample_rate);
  }
  return limit / 1e6 <= OutputPosition(ost);
}

// The time one decoded picture covers, in microseconds.
int64_t PictureDuration(AVFormatContext* input, const TInputStreamState& ist, AVFrame* frame) {
  int64_t duration = 0;
  if (frame->pkt_duration > 0) {
    duration = av::av_rescale_q(frame->pkt_duration, ist.Stream->time_base, kMicroseconds);
  } else {
    const AVRational rate = av::av_guess_frame_rate(input, ist.Stream, frame);
    if (rate.num > 0 && rate.den > 0) duration = av::av_rescale(AV_TIME_BASE, rate.den, rate.num);
  }
  return duration + duration * frame->repeat_pict / 2;
}

// The packets' clock for a picture from a frame-threaded decoder. Such a decoder gives each picture
// back as many packets later as it has threads, so the time of the last packet sent would run that
// many pictures ahead of it (and more with every thread). The picture carries the decoding time of
// the packet whose decoding gave it, which is what a single thread labels it with: the time it gets
// does not depend on the thread count. Further pictures from the same packet follow on.
int64_t PacketClockOfPicture(TInputStreamState& ist, const AVFrame* frame) {
  const int64_t dts = frame->pkt_dts;
  const bool samePacket = dts == ist.LastPictureDts;
  ist.LastPictureDts = dts;
  if (dts == AV_NOPTS_VALUE || samePacket) return ist.NextPts;
  return av::av_rescale_q(dts, ist.Stream->time_base, kMicroseconds);
}

// The time one copied packet covers, in microseconds.
int64_t PacketDuration(const TInputStreamState& ist, const AVPacket* packet) {
  if (packet->duration > 0) return av::av_rescale_q(packet->duration, ist.Stream->time_base, kMicroseconds);
  const AVCodecParameters* par = ist.Stream->codecpar;
  if (par->codec_type == AVMEDIA_TYPE_AUDIO && par->sample_rate > 0)
    return static_cast<int64_t>(AV_TIME_BASE) * par->frame_size / par->sample_rate;
  if (par->codec_type == AVMEDIA_TYPE_VIDEO) {
    const AVRational rate = ist.Stream->avg_frame_rate.num > 0 ? ist.Stream->avg_frame_rate : ist.Stream->r_frame_rate;
    if (rate.num > 0 && rate.den > 0) return av::av_rescale(AV_TIME_BASE, rate.den, rate.num);
  }
  return 0;
}

// Whether an encoded video output has been given pictures but has written none yet.
bool AwaitsFirstPicture(const TTranscodeRun& run) {
  for (const TOutputStreamState& ost : run.OutputStreams)
    if (ost.EncodingNeeded && OutputType(ost) == AVMEDIA_TYPE_VIDEO && ost.FrameNumber > 0 && ost.LastQuality <= 0)
      return true;
  return false;
}

int MaxFramesIndex(AVMediaType type) {
  switch (type) {
    case AVMEDIA_TYPE_VIDEO: return 0;
    case AVMEDIA_TYPE_AUDIO: return 1;
    case AVMEDIA_TYPE_DATA: return 2;
    case AVMEDIA_TYPE_SUBTITLE: return 3;
    default: return -1;
  }
}

// Releases a decoded subtitle however its use ends.
struct TSubtitleGuard {
  AVSubtitle* Subtitle;
  ~TSubtitleGuard() { av::avsubtitle_free(Subtitle); }
};

}  // namespace

// Encoder threads keep the outputs the same only where no decision of the run reads what the muxers
// have been given so far, which lags behind with them: the choice between several inputs, the end
// at "t" and the end at "fs"; and the statistics file wants each picture's size as it is encoded.
bool TCustomFFmpeg::EncodesOnThreads(const TTranscodeRun& run) const {
  if (FPipeline == 0 || (FPipeline < 0 && AvailableCpuCount() < 2)) return false;
  if (FInputFileCount != 1 || FRecordingTime != INT64_MAX || FLimitFileSize != 0 || !FVStatsFileName.empty())
    return false;
  for (const TOutputStreamState& ost : run.OutputStreams) {
    const AVMediaType type = OutputType(ost);
    if (ost.EncodingNeeded && (type == AVMEDIA_TYPE_VIDEO || type == AVMEDIA_TYPE_AUDIO)) return true;
  }
  return false;
}

void TCustomFFmpeg::RunPacketLoop(TTranscodeRun& run) {
  AVPacket* packet = run.Packet;
  while (!FStopRequested) {
    WaitWhilePaused();
    if (FStopRequested) break;
    // The input that feeds the output lagging furthest behind (or, with "isync", the input furthest behind).
    double iptsMin = 1e100, optsMin = 1e100;
    int chosen = -1;
    bool recorded = FRecordingTime != INT64_MAX;
    for (const TOutputStreamState& ost : run.OutputStreams) {
      const TInputStreamState& ist = run.InputStreams[ost.SourceIndex];
      const double opts = OutputPosition(ost);
      const double ipts = static_cast<double>(ist.Pts);
      if (!run.InputFiles[ist.FileIndex].EofReached) {
        if (ipts < iptsMin) {
          iptsMin = ipts;
          if (FInputSync) chosen = ist.FileIndex;
        }
        if (opts < optsMin) {
          optsMin = opts;
          if (!FInputSync) chosen = ist.FileIndex;
        }
        if (recorded && !RecordingTimeReached(ost, FRecordingTime)) recorded = false;
      }
      const int limit = MaxFramesIndex(OutputType(ost));
      if (limit >= 0 && ost.FrameNumber >= FMaxFrames[limit]) {
        chosen = -1;
        break;
      }
    }
    if (chosen < 0 || recorded) break;
    if (FLimitFileSize != 0 && OutputBytesWritten(FOutputFiles[0], false) > FLimitFileSize) break;

    TInputFileState& file = run.InputFiles[chosen];
    AVFormatContext* input = FInputFiles[chosen];
    const int read = av::av_read_frame(input, packet);
    if (read == AVERROR(EAGAIN)) {
      av::av_usleep(10000);
      continue;
    }
    if (read < 0) {
      file.EofReached = 1;
      if (FShortest) break;
      continue;
    }
    if (FPacketDump && packet->stream_index < static_cast<int>(input->nb_streams))
      av::av_pkt_dump_log2(nullptr, AV_LOG_DEBUG, packet, FHexDump, input->streams[packet->stream_index]);

    const int index = packet->stream_index;
    const int position = file.FirstStream + index;
    // Empty packets (thousands of them in some Ogg files) hold nothing to decode or copy, and their
    // timestamps, which may go back, say nothing about the stream's clock.
    if (index < file.StreamCount && !run.InputStreams[position].Discard && packet->size > 0) {
      TInputStreamState& ist = run.InputStreams[position];
      const AVRational timeBase = ist.Stream->time_base;
      const int64_t offset =
          av::av_rescale_q(FInputTsOffsets[ist.FileIndex] + ist.TsOffset, kMicroseconds, timeBase);
      if (packet->dts != AV_NOPTS_VALUE) packet->dts += offset;
      if (packet->pts != AV_NOPTS_VALUE) packet->pts += offset;
      const double scale = index < MAX_STREAMS ? FInputTsScales[chosen][index] : 0.0;
      if (scale != 0.0) {
        if (packet->pts != AV_NOPTS_VALUE) packet->pts = std::llrint(packet->pts * scale);
        if (packet->dts != AV_NOPTS_VALUE) packet->dts = std::llrint(packet->dts * scale);
      }

      // A jump in the input's timestamps moves the input's offset so the output stays continuous.
      // Subtitle streams are sparse: their gaps are not discontinuities.
      const AVMediaType type = ist.Stream->codecpar->codec_type;
      const bool continuous = type == AVMEDIA_TYPE_VIDEO || type == AVMEDIA_TYPE_AUDIO;
      if (continuous && packet->dts != AV_NOPTS_VALUE && ist.NextPts != AV_NOPTS_VALUE && !FCopyTimestamps) {
        const int64_t packetDts = av::av_rescale_q(packet->dts, timeBase, kMicroseconds);
        const int64_t delta = packetDts - ist.NextPts;
        if (std::llabs(delta) > FDtsDeltaThreshold * 1000000.0 || packetDts + 1 < ist.Pts) {
          // The jump is this stream's: the file's other streams keep their place (sound going back
          // in time must not push the pictures ahead). Those that jump too are repaired in turn.
          FInputTsOffsets[ist.FileIndex] -= delta;
          for (int k = 0; k < file.StreamCount; ++k)
            if (file.FirstStream + k != position) run.InputStreams[file.FirstStream + k].TsOffset += delta;
          if (FVerbose > 2)
            LogF(1, "timestamp discontinuity %lld, new offset= %lld", static_cast<long long>(delta),
                 static_cast<long long>(FInputTsOffsets[ist.FileIndex]));
          const int64_t shift = av::av_rescale_q(delta, kMicroseconds, timeBase);
          packet->dts -= shift;
          if (packet->pts != AV_NOPTS_VALUE) packet->pts -= shift;
        }
      }

      const int result = ProcessInputPacket(run, ist, position, packet);
      av::av_packet_unref(packet);
      if (result < 0) {
        if (FVerbose >= 0) LogF(1, "Error while decoding stream #%d.%d", ist.FileIndex, ist.StreamIndex);
        continue;
      }
    }
    av::av_packet_unref(packet);
    if (FEncodePipeline) FEncodePipeline->WriteReady();

    const int64_t now = av::av_gettime_relative();
    if (now - run.LastReportTime > FProgressInterval) {
      run.LastReportTime = now;
      // Until the encoder has given its first picture back, a report waits for the encoder threads to
      // take what is queued, so that it shows the encoder's quality as the single loop does.
      if (FEncodePipeline && AwaitsFirstPicture(run)) FEncodePipeline->WaitUntilIdle();
      ReportProgress(run, false);
    }
  }
}

void TCustomFFmpeg::EndRun(TTranscodeRun& run) {
  for (size_t p = 0; p < run.InputStreams.size(); ++p) {
    TInputStreamState& ist = run.InputStreams[p];
    if (ist.DecodingNeeded && ProcessInputPacket(run, ist, static_cast<int>(p), nullptr) < 0 && FVerbose >= 0)
      LogF(1, "Error while decoding stream #%d.%d", ist.FileIndex, ist.StreamIndex);
  }
  if (FEncodePipeline) {
    FEncodePipeline->Finish();
    FEncodePipeline.reset();
  }

  for (TOutputStreamState& ost : run.OutputStreams)
    if (ost.HeldPicture && ost.HeldPicture->data) WriteMuxedPacket(FOutputFiles[ost.FileIndex], ost.HeldPicture, ost);

  std::string trailerError;
  for (int i = 0; i < FOutputFileCount; ++i) {
    const int result = av::av_write_trailer(FOutputFiles[i]);
    if (result < 0 && trailerError.empty())
      trailerError = Format("Could not write trailer for output file #%d: %s", i, MediaErrorText(result).c_str());
  }
  ReportProgress(run, true);

  for (TOutputStreamState& ost : run.OutputStreams)
    if (ost.EncodingNeeded) CloseEncoder(ost);
  for (TInputStreamState& ist : run.InputStreams)
    if (ist.DecodingNeeded) CloseDecoder(ist);
  // A trailer that could not be written leaves a broken file: the run has failed.
  if (!trailerError.empty()) throw FFMpegException(trailerError);

  // An output that received no picture and no sample is no conversion: it goes, and a run that was
  // not stopped has failed (an empty, a mangled or an undecodable input ends here).
  if (const std::string nothing = NothingConvertedFrom(run); !nothing.empty()) {
    if (!FStopRequested) throw FFMpegException(Format("%s: no picture or sound could be converted from this input",
                                                      nothing.c_str()));
    DiscardPartialOutputs();
  }
  // Pictures or samples went into the encoders but no packet came out for a file (a muxer that
  // writes nothing without packets would leave no file at all): that is no conversion either.
  if (const int empty = OutputWithoutPackets(run); empty >= 0 && !FStopRequested)
    throw FFMpegException(Format("Output file #%d is empty: the encoders gave no picture or sound", empty));

  FFinished = !FStopRequested;
  FreeRunTables(run);
}

// The name of the input when no video or audio output stream got a picture or a sample; empty
// when one did, or when the run has no video or audio output.
std::string TCustomFFmpeg::NothingConvertedFrom(const TTranscodeRun& run) const {
  const TOutputStreamState* first = nullptr;
  for (const TOutputStreamState& ost : run.OutputStreams) {
    const AVMediaType type = OutputType(ost);
    if (type != AVMEDIA_TYPE_VIDEO && type != AVMEDIA_TYPE_AUDIO) continue;
    // Pictures given to the video encoder or packets copied; samples given to the audio encoder.
    if (ost.FrameNumber > 0 || ost.SamplesEncoded > 0) return "";
    if (!first) first = &ost;
  }
  if (!first) return "";
  const int file = run.InputStreams[first->SourceIndex].FileIndex;
  const AVFormatContext* input = FInputFiles[file];
  return input->url && *input->url ? std::string(input->url) : Format("input file #%d", file);
}

int TCustomFFmpeg::OutputWithoutPackets(const TTranscodeRun& run) const {
  for (int file = 0; file < FOutputFileCount; ++file) {
    bool media = false, written = false;
    for (const TOutputStreamState& ost : run.OutputStreams) {
      const AVMediaType type = OutputType(ost);
      if (ost.FileIndex != file || (type != AVMEDIA_TYPE_VIDEO && type != AVMEDIA_TYPE_AUDIO)) continue;
      media = true;
      written = written || ost.PacketsWritten > 0;
    }
    if (media && !written) return file;
  }
  return -1;
}

int TCustomFFmpeg::ProcessInputPacket(TTranscodeRun& run, TInputStreamState& ist, int position, AVPacket* packet) {
  if (ist.NextPts == AV_NOPTS_VALUE) ist.NextPts = ist.Pts;
  if (packet && packet->dts != AV_NOPTS_VALUE)
    ist.Pts = ist.NextPts = av::av_rescale_q(packet->dts, ist.Stream->time_base, kMicroseconds);
  // A stream whose packets' presentation and decoding times differ has reordered pictures with
  // times of their own. Others (AVI has decoding times only, and a decoder that holds one picture
  // labels it with the next packet's time) keep the packets' clock.
  if (packet && packet->pts != AV_NOPTS_VALUE && packet->dts != AV_NOPTS_VALUE && packet->pts != packet->dts)
    ist.PictureHasOwnTime = true;

  if (packet) {
    // Copied outputs take the packet as it came; a stream that is not decoded keeps its clock here.
    if (!ist.DecodingNeeded) {
      ist.Pts = ist.NextPts;
      ist.NextPts += PacketDuration(ist, packet);
      EmulateRate(ist);
    }
    if (FStartTime == 0 || ist.Pts >= FStartTime) {
      // The last output to copy the packet takes its data when nothing decodes it.
      int copies = ist.CopyOutputs;
      for (TOutputStreamState& ost : run.OutputStreams)
        if (ost.SourceIndex == position && !ost.EncodingNeeded)
          CopyPacket(run, ost, ist, packet, --copies == 0 && !ist.DecodingNeeded);
    }
  }

  int result = 0;
  if (ist.DecodingNeeded) {
    switch (ist.Stream->codecpar->codec_type) {
      case AVMEDIA_TYPE_AUDIO:
      case AVMEDIA_TYPE_VIDEO:
        result = DecodePackets(run, ist, position, packet);
        break;
      case AVMEDIA_TYPE_SUBTITLE:
        result = DecodeSubtitle(run, ist, position, packet);
        break;
      default:
        result = -1;
    }
  }
  // The encoders are drained even when the decoder's own drain failed.
  if (!packet) FlushEncoders(run, position);
  return result < 0 ? -1 : 0;
}

// One packet in (none: the end-of-stream flush), every frame the decoder gives back out.
int TCustomFFmpeg::DecodePackets(TTranscodeRun& run, TInputStreamState& ist, int position, AVPacket* packet) {
  AVCodecContext* dec = ist.Dec;
  int sent = av::avcodec_send_packet(dec, packet);
  // A decoder that still holds frames from a packet that failed half-way takes no input until they
  // are out.
  if (sent == AVERROR(EAGAIN)) {
    if (ReceiveFrames(run, ist, position, nullptr) < 0) return -1;
    sent = av::avcodec_send_packet(dec, packet);
  }
  if (sent < 0 && !(sent == AVERROR_EOF && !packet)) return -1;
  return ReceiveFrames(run, ist, position, packet);
}

int TCustomFFmpeg::ReceiveFrames(TTranscodeRun& run, TInputStreamState& ist, int position, const AVPacket* packet) {
  AVFrame* frame = run.Frame;
  const bool video = ist.Stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO;
  for (int frames = 0;; ++frames) {
    const int received = av::avcodec_receive_frame(ist.Dec, frame);
    if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) return 0;
    if (received < 0) return -1;
    ist.Pts = ist.NextPts;
    if (frames > 0 && packet && FVerbose > 0) LogF(0, "Multiple frames in a packet from stream %d", packet->stream_index);

    int sampleBytes = 0;
    if (video) {
      // Reordered pictures are timed by their own presentation times: the decoder gives them back
      // after later packets, whose times say nothing about them (nor, with a variable rate, about
      // their durations).
      if (ist.PictureHasOwnTime && frame->best_effort_timestamp != AV_NOPTS_VALUE)
        ist.Pts = av::av_rescale_q(frame->best_effort_timestamp, ist.Stream->time_base, kMicroseconds);
      else if (ist.Dec->active_thread_type & FF_THREAD_FRAME)
        ist.Pts = PacketClockOfPicture(ist, frame);
      ist.NextPts = ist.Pts + PictureDuration(FInputFiles[ist.FileIndex], ist, frame);
      PreprocessPicture(ist, frame);
    } else {
      sampleBytes = ConvertSamples(ist, frame);
      if (sampleBytes < 0) {
        av::av_frame_unref(frame);
        return -1;
      }
      ist.NextPts += static_cast<int64_t>(frame->nb_samples) * AV_TIME_BASE / frame->sample_rate;
      if (FAudioVolume != 256) ApplyVolume(sampleBytes / 2);
    }
    EmulateRate(ist);
    if (FStartTime == 0 || ist.Pts >= FStartTime)
      FeedOutputs(run, ist, position, video ? frame : nullptr, sampleBytes, nullptr, AV_NOPTS_VALUE);
    av::av_frame_unref(frame);
  }
}

// Subtitles never go through avcodec_send_packet: the subtitle decoders have their own call.
int TCustomFFmpeg::DecodeSubtitle(TTranscodeRun& run, TInputStreamState& ist, int position, AVPacket* packet) {
  if (!packet) return 0;
  AVSubtitle subtitle{};
  int got = 0;
  if (av::avcodec_decode_subtitle2(ist.Dec, &subtitle, &got, packet) < 0) return -1;
  if (!got) return 0;
  TSubtitleGuard guard{&subtitle};
  // A DVB page carries only a time-out (often 30 s); the container's cue duration, when it is
  // shorter, is when the subtitle really ends.
  if (packet->duration > 0) {
    const int64_t shown = av::av_rescale_q(packet->duration, ist.Stream->time_base, AVRational{1, 1000});
    const int64_t end = static_cast<int64_t>(subtitle.start_display_time) + shown;
    if (end < subtitle.end_display_time) subtitle.end_display_time = static_cast<uint32_t>(end);
  }
  ist.Pts = ist.NextPts;
  if (FStartTime == 0 || ist.Pts >= FStartTime) FeedOutputs(run, ist, position, nullptr, 0, &subtitle, packet->pts);
  return 0;
}

void TCustomFFmpeg::FeedOutputs(TTranscodeRun& run, TInputStreamState& ist, int position, AVFrame* picture,
                                int sampleBytes, AVSubtitle* subtitle, int64_t subtitlePts) {
  for (TOutputStreamState& ost : run.OutputStreams) {
    if (ost.SourceIndex != position || !ost.EncodingNeeded) continue;
    AVFormatContext* output = FOutputFiles[ost.FileIndex];
    switch (OutputType(ost)) {
      case AVMEDIA_TYPE_AUDIO:
        OutputAudio(output, ost, ist, FSamples, sampleBytes);
        break;
      case AVMEDIA_TYPE_VIDEO: {
        int frameSize = 0;
        OutputVideo(output, ost, ist, picture, frameSize);
        if (!FVStatsFileName.empty() && frameSize != 0) WriteVideoStats(output, ost, frameSize);
        break;
      }
      case AVMEDIA_TYPE_SUBTITLE:
        OutputSubtitle(output, ost, ist, subtitle, subtitlePts);
        break;
      default:
        throw FFMpegException("invalid codec_type");
    }
  }
}

// Converts a decoded audio frame to interleaved signed 16-bit samples in FSamples; returns the bytes.
int TCustomFFmpeg::ConvertSamples(TInputStreamState& ist, AVFrame* frame) {
  const int channels = frame->ch_layout.nb_channels;
  if (channels <= 0 || frame->sample_rate <= 0 || frame->nb_samples < 0 || frame->format < 0) return -1;
  if (!ist.SampleConverter || frame->format != ist.ConverterFormat || frame->sample_rate != ist.ConverterRate ||
      av::av_channel_layout_compare(&frame->ch_layout, &ist.ConverterLayout) != 0) {
    av::swr_free(&ist.SampleConverter);
    av::av_channel_layout_uninit(&ist.ConverterLayout);
    const auto format = static_cast<AVSampleFormat>(frame->format);
    if (av::swr_alloc_set_opts2(&ist.SampleConverter, &frame->ch_layout, AV_SAMPLE_FMT_S16, frame->sample_rate,
                                &frame->ch_layout, format, frame->sample_rate, 0, nullptr) < 0 ||
        av::swr_init(ist.SampleConverter) < 0 ||
        av::av_channel_layout_copy(&ist.ConverterLayout, &frame->ch_layout) < 0) {
      av::swr_free(&ist.SampleConverter);
      return -1;
    }
    ist.ConverterFormat = frame->format;
    ist.ConverterRate = frame->sample_rate;
  }

  const int64_t bytes = static_cast<int64_t>(frame->nb_samples) * 2 * channels;
  if (bytes > INT_MAX / 2) return -1;
  if (!EnsureCapacity(FSamples, FSamplesSize, static_cast<size_t>(std::max<int64_t>(bytes, kMinSampleBuffer))))
    return -1;
  uint8_t* out[1] = {FSamples};
  const int converted = av::swr_convert(ist.SampleConverter, out, frame->nb_samples,
                                        const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
  return converted < 0 ? -1 : converted * 2 * channels;
}

// Scales the decoded samples by FAudioVolume / 256, rounding down and clamping to 16 bits.
void TCustomFFmpeg::ApplyVolume(int sampleCount) {
  auto* samples = reinterpret_cast<int16_t*>(FSamples);
  // 64-bit products: "vol" may be any int, and a loud sample times a volume above 65535 leaves int.
  for (int i = 0; i < sampleCount; ++i) {
    const int64_t value = (samples[i] * int64_t{FAudioVolume} + 128) >> 8;
    samples[i] = static_cast<int16_t>(std::clamp<int64_t>(value, -32768, 32767));
  }
}

// With "re", data is released no faster than its own clock: the stream's time since the start of
// the run is compared with the wall clock, and gaps of more than 50 ms are waited for.
void TCustomFFmpeg::EmulateRate(TInputStreamState& ist) {
  if (!ist.RateEmulation) return;
  int64_t wait = ist.Pts - (av::av_gettime_relative() - ist.RateEmuStart);
  if (wait > 50000)
    while (wait > 0 && !FStopRequested) {
      av::av_usleep(static_cast<unsigned>(std::min<int64_t>(wait, 100000)));
      wait = ist.Pts - (av::av_gettime_relative() - ist.RateEmuStart);
    }
  ist.RateEmuFrames += 1;
}

void TCustomFFmpeg::CopyPacket(TTranscodeRun& run, TOutputStreamState& ost, TInputStreamState& ist, AVPacket* packet,
                               bool take) {
  // A copy starts at a key frame: what comes before it cannot be decoded.
  if (ost.FrameNumber == 0 && !(packet->flags & AV_PKT_FLAG_KEY)) return;
  const AVMediaType type = ist.Stream->codecpar->codec_type;
  if (type == AVMEDIA_TYPE_AUDIO) {
    FAudioSize += packet->size;
  } else if (type == AVMEDIA_TYPE_VIDEO) {
    FVideoSize += packet->size;
    ost.SyncOpts += 1;
  }

  // Taking the packet's data, or a reference to it: no copy of the payload either way.
  AVPacket* out = run.OutPacket;
  if (take)
    av::av_packet_move_ref(out, packet);
  else if (av::av_packet_ref(out, packet) < 0)
    throw FFMpegException("av_malloc fail");
  const AVRational in = ist.Stream->time_base;
  const AVRational target = ost.Stream->time_base;
  // A cut's output starts at zero, as encoded outputs do; the streams keep their distances.
  const int64_t start = av::av_rescale_q(FStartTime, kMicroseconds, target);
  out->stream_index = ost.StreamIndex;
  out->pts = out->pts == AV_NOPTS_VALUE ? AV_NOPTS_VALUE : av::av_rescale_q(out->pts, in, target) - start;
  out->dts = (out->dts == AV_NOPTS_VALUE ? av::av_rescale_q(ist.Pts, kMicroseconds, target)
                                         : av::av_rescale_q(out->dts, in, target)) - start;
  out->duration = av::av_rescale_q(out->duration, in, target);
  out->pos = -1;
  WritePacket(FOutputFiles[ost.FileIndex], out, ost);
  av::av_packet_unref(out);
  ost.FrameNumber += 1;
}

void TCustomFFmpeg::FlushEncoders(TTranscodeRun& run, int position) {
  for (TOutputStreamState& ost : run.OutputStreams) {
    if (ost.SourceIndex != position || !ost.EncodingNeeded) continue;
    AVFormatContext* output = FOutputFiles[ost.FileIndex];
    switch (OutputType(ost)) {
      case AVMEDIA_TYPE_VIDEO:
        FlushVideoEncoder(output, ost, run.InputStreams[position],
                          run.InputFiles[run.InputStreams[position].FileIndex].EofReached != 0);
        break;
      case AVMEDIA_TYPE_AUDIO:
        FlushAudioEncoder(output, ost);
        break;
      default:
        break;
    }
  }
}
