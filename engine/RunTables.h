// The tables one conversion run owns: per input file, per input stream and per output stream.
// Transcode builds them, the packet loop and the output stages work on them, and they are released
// at the end of the run (on every failure path too).
#pragma once

#include <cstdint>
#include <cstdio>
#include <list>
#include <vector>

#include "MediaLibraries.h"

struct TInputFileState {
  int EofReached = 0;
  int FirstStream = 0;
  int StreamCount = 0;
};

struct TInputStreamState {
  int FileIndex = 0;
  int StreamIndex = 0;
  AVStream* Stream = nullptr;     // not owned
  AVCodecContext* Dec = nullptr;  // the stream's decoder context, owned by the engine's file tables
  int Discard = 1;
  int DecodingNeeded = 0;
  int CopyOutputs = 0;  // output streams that copy this stream's packets
  int RateEmulation = 0;
  int64_t RateEmuStart = 0;
  int RateEmuFrames = 0;
  // Microseconds added to this stream's timestamps on top of its file's offset: a stream that starts
  // far from the input's start (a recording whose video begins an hour after its sound) is moved to
  // it, and a stream keeps its place when another stream of its file jumps.
  int64_t TsOffset = 0;
  int64_t NextPts = AV_NOPTS_VALUE;  // microseconds
  int64_t Pts = 0;                   // microseconds
  int IsStart = 1;
  // The stream's pictures are reordered and timed by their own presentation times (not by the
  // packets' clock), so the video output places them by those times.
  bool PictureHasOwnTime = false;
  // The decoding time of the packet that gave the last picture (frame-threaded decoders only).
  int64_t LastPictureDts = AV_NOPTS_VALUE;

  // Decoded audio is converted to interleaved signed 16-bit samples at the decoder's rate and
  // channel count; the converter is re-made when a frame's format, layout or rate changes.
  SwrContext* SampleConverter = nullptr;
  int ConverterFormat = -1;
  int ConverterRate = 0;
  AVChannelLayout ConverterLayout{};
};

struct TOutputStreamState {
  int FileIndex = 0;
  int StreamIndex = 0;
  int SourceIndex = 0;
  AVStream* Stream = nullptr;     // not owned
  AVCodecContext* Enc = nullptr;  // the stream's encoder context, owned by the engine's file tables
  int EncodingNeeded = 0;
  int FrameNumber = 0;
  TInputStreamState* SyncSource = nullptr;
  int64_t SyncOpts = 0;

  // Video: crop, scale and pad.
  int VideoResample = 0;
  // The scaled and/or padded picture: an AVFrame with the encoder's pixel format, width and height and
  // a reference-counted buffer (av_frame_get_buffer); freed with av_frame_free.
  AVFrame* ResamplePicture = nullptr;
  SwsContext* ScaleContext = nullptr;
  int ResampleHeight = 0;
  // The decoded pictures the conversion is set up for; a picture of another size or pixel format
  // sets it up again (TV recordings and video calls change both mid-stream).
  int PictureWidth = 0, PictureHeight = 0, PictureFormat = -1;
  int VideoCrop = 0;
  int CropTopBand = 0, CropLeftBand = 0;
  int VideoPad = 0;
  int PadTopBand = 0, PadBottomBand = 0, PadLeftBand = 0, PadRightBand = 0;

  // Audio: resampling and the samples waiting for a full encoder frame.
  int AudioResample = 0;
  SwrContext* AudioResampler = nullptr;
  int ResamplerRate = 0, ResamplerChannels = 0;  // the chunks AudioResampler was made for
  // Interleaved signed 16-bit samples at the encoder's channel count (AV_SAMPLE_FMT_S16); made on
  // first use when the set-up has not made it.
  AVAudioFifo* SampleFifo = nullptr;

  FILE* PassLogFile = nullptr;  // open first-pass statistics file

  // Video: the last input picture given to the output (a reference), whether it still waits to go
  // out on its own time, and where it ends in encoder time-base units. Output pictures show the
  // input picture of their time, so repeats over a gap show this one, and at the end it is shown
  // for its own duration.
  AVFrame* LastPicture = nullptr;
  bool LastPicturePending = false;
  double LastPictureEnd = 0;

  // What the encoder said about the last picture it produced (from the packet's quality side data).
  int LastQuality = 0;  // lambda; <= 0 when unknown
  int LastPictureType = 0;
  uint64_t LastErrors[4] = {};

  // Encoder work state of the video and audio output stages, released by ReleaseEncoderWork.
  AVBufferPool* PicturePool = nullptr;  // fresh ResamplePicture buffers while the encoder holds the last one
  AVFrame* AudioFrame = nullptr;        // one encoder frame in the encoder's sample format
  AVBufferPool* AudioPool = nullptr;    // AudioFrame's buffers, of AudioFrameCapacity samples
  int AudioFrameCapacity = 0;           // samples AudioFrame's buffer holds
  int64_t SamplesEncoded = 0;           // samples handed to the audio encoder (after any priming): the next frame's pts
  bool PrimingPadded = false;           // the silence in front of the first samples is in SampleFifo

  // A copy through the filter that unpacks packed B-pictures: the last unpacked picture, held until
  // the next one shows whether the two swap presentation times (TCustomFFmpeg::WriteUnpackedPicture),
  // once the first packed packet has come (until then packets pass as they are).
  AVPacket* HeldPicture = nullptr;
  bool PicturesPacked = false;

  int64_t LastDts = AV_NOPTS_VALUE;  // last dts handed to the muxer, output stream time base
  int64_t PacketsWritten = 0;        // packets the muxer took
};

// Frees the encoder work state of an output stream (PicturePool, AudioFrame, AudioPool); FreeRunTables calls it
// for every output stream, next to freeing ResamplePicture, ScaleContext, AudioResampler, SampleFifo.
void ReleaseEncoderWork(TOutputStreamState& ost);

// The codec type of an output stream.
AVMediaType OutputType(const TOutputStreamState& ost);

// Bytes written to an output so far: while writing, the logical write position (the file's size
// would only show what the I/O layer has flushed); after the trailer (`final`), at least the file's
// size, since a muxer may have gone back to patch its header.
int64_t OutputBytesWritten(AVFormatContext* output, bool final);

struct TTranscodeRun {
  std::vector<TInputFileState> InputFiles;
  std::vector<TInputStreamState> InputStreams;
  std::vector<TOutputStreamState> OutputStreams;
  int64_t LastReportTime = 0;  // microseconds, for the progress interval

  // Work objects of the packet loop, reused for every packet.
  AVPacket* Packet = nullptr;     // the packet read from an input
  AVPacket* OutPacket = nullptr;  // a copied packet on its way to the muxer
  AVFrame* Frame = nullptr;       // a decoded picture or audio frame
  bool HeadersWritten = false;    // at least one output header was attempted
};
