// The engine core: everything one conversion job needs — option values set by named options, the
// opened input files and created output files, stream and metadata maps, run flags and the callbacks
// to the component. Its operations are implemented in one file per stage (options, input opening,
// output creation, target presets, transcode set-up, packet loop, video and audio output, packet
// writing, progress, frame hooks).
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "MediaLibraries.h"
#include "HookBitmap.h"
#include "OptionRecords.h"
#include "RunTables.h"

// The engine's exception: a fixed English message, raised by option handlers and pipeline checks.
class FFMpegException : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A text that is not a valid number ("'%s' is not a valid integer value", ...).
class EConvertError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

constexpr int MAX_FILES = 20;
constexpr int MAX_STREAMS = 20;
constexpr int MAX_STREAM_MAPS = 20;
constexpr int MAX_META_DATA_MAPS = 20;
constexpr int DEFAULT_BIT_BUFFER_SIZE = 262144;
constexpr int SUBTITLE_OUT_SIZE = 65536;

enum THookAction { haContinue, haIgnore, haStop };

// Priority of a job's worker thread.
enum TConvertPriority { tpIdle, tpLowest, tpLower, tpNormal };

// Cover art (an attached picture, such as the JPEG of an MP3) is a video stream of one picture
// that belongs to the sound: it is no video source and gives the input no picture properties.
inline bool IsCoverArt(const AVStream* stream) { return (stream->disposition & AV_DISPOSITION_ATTACHED_PIC) != 0; }

enum TDemuxerSetting : unsigned { dsSampleRate = 1, dsChannels = 2, dsFrameRate = 4, dsFrameSize = 8, dsPixelFormat = 16 };

struct TStreamMap {
  int FileIndex = 0;
  int StreamIndex = 0;
  int SyncFileIndex = 0;
  int SyncStreamIndex = 0;
};

struct TMetaDataMap {
  int OutFile = 0;
  int InFile = 0;
};

struct TRational {
  int Num = 0;
  int Den = 0;
};

// A time range in microseconds during which the video hook modules run.
struct THookRange {
  int64_t Start = 0;
  int64_t End = 0;
};

// What a 2008 output stream's codec context held: the encoder context (allocated with its encoder
// when the stream is created, opened by the transcode set-up) and whether the stream is copied.
// Context->codec is the encoder chosen by name or by the muxer's default, so the set-up opens the
// context with it (an id lookup could pick another encoder of the same id: mpeg4 for "libxvid").
// Output creation configures everything but the options only that encoder declares: the set-up
// passes FCodecPrivateOptions of the stream's type to avcodec_open2. A copied stream has no Context.
struct TOutputCodec {
  AVCodecContext* Context = nullptr;
  bool StreamCopy = false;
};

class TCustomFFmpeg;
class TEncodePipeline;
class TFFmpegThread;
class TDeinterlacer;
struct TVideoHookList;

using TLogCallback = std::function<void(TCustomFFmpeg& engine, int level, const std::string& text)>;
using TProgressCallback =
    std::function<void(TCustomFFmpeg& engine, int frameNumber, int fps, int currentDurationMs, float quality,
                       float bitRate, int64_t currentSize, int totalOutputDurationMs)>;
using TTerminateCallback = std::function<void(TCustomFFmpeg& engine)>;
using TBeforeHookCallback = std::function<void(TCustomFFmpeg& engine, int64_t pts, THookAction& action)>;
using TCustomHookCallback = std::function<void(TCustomFFmpeg& engine, THookBitmap& bitmap, int frameNumber,
                                               int64_t pts, bool& update, bool& stop)>;

// Shared ownership lets a worker thread keep its engine alive until the run has ended.
class TCustomFFmpeg : public std::enable_shared_from_this<TCustomFFmpeg> {
 public:
  TCustomFFmpeg();  // Create
  virtual ~TCustomFFmpeg();  // Destroy
  TCustomFFmpeg(const TCustomFFmpeg&) = delete;
  TCustomFFmpeg& operator=(const TCustomFFmpeg&) = delete;

  // Lifecycle.
  void PrepareJob();
  void ResetOptions();
  void FreeFileState();

  // Named options.
  void SetOption(const std::string& name, const std::string& value);
  bool SetGenericOption(const std::string& name, const std::string& value);
  bool SetIntegerOption(const std::string& name, int value);
  bool SetTextOption(const std::string& name, const std::string& value);
  void CopyGenericOptions(void* target, void* optionContext, int flags);
  // The recording time ("t", and the component's RecordingTime): whole milliseconds of it, when > 0,
  // become FRecordingTime and FTotalDuration.
  void SetRecordingTime(int64_t microseconds);
  // The pad colour ("padcolor", and the component's PadColor): red in the lowest byte, then green,
  // then blue; stored as Y, U, V.
  void SetPadColor(int rgb);

  // Input opening; failures return False with FLastErrorText.
  bool OpenInputFile(const std::string& fileName);
  bool FindCodecId(const std::string& name, AVMediaType type, bool encoder, AVCodecID& id);
  static std::string OpenErrorText(const std::string& fileName, int error);

  // Output creation; failures return False with FLastErrorText.
  bool OpenOutputFile(const std::string& fileName);
  void NewVideoStream(AVFormatContext* output);
  void NewAudioStream(AVFormatContext* output);
  void NewSubtitleStream(AVFormatContext* output);
  void CheckInputStreamKinds(bool& hasVideo, bool& hasAudio, bool& hasSubtitle);

  // Target presets ("vcd", "svcd", "dvd", "dv", "dv50").
  void ApplyTarget(const std::string& type, const std::string& norm, const std::string& fallbackNorm);

  // One conversion run; raises FFMpegException on failure.
  void Transcode();

  // Output stages of the run, called by the packet loop for every output stream that encodes.
  // OutputVideo encodes one decoded picture (zero, one or several times); frameSize receives the
  // bytes of the last picture encoded. OutputAudio takes a chunk of interleaved signed 16-bit samples
  // at the source's rate and channel count. The Flush functions drain the stream's encoder at the end
  // of the run. Packets leave through WritePacket with timestamps in the output stream's time base.
  void OutputVideo(AVFormatContext* output, TOutputStreamState& ost, TInputStreamState& ist, AVFrame* picture,
                   int& frameSize);
  void OutputAudio(AVFormatContext* output, TOutputStreamState& ost, TInputStreamState& ist, const uint8_t* chunk,
                   int chunkSize);
  // inputEnded: the source's file was read to its end, so the stream's end the container tells holds.
  void FlushVideoEncoder(AVFormatContext* output, TOutputStreamState& ost, TInputStreamState& ist, bool inputEnded);
  void FlushAudioEncoder(AVFormatContext* output, TOutputStreamState& ost);
  void OutputSubtitle(AVFormatContext* output, TOutputStreamState& ost, TInputStreamState& ist,
                      AVSubtitle* subtitle, int64_t pts);
  void WritePacket(AVFormatContext* output, AVPacket* packet, TOutputStreamState& ost);
  void ReportProgress(TTranscodeRun& run, bool final);
  // Closes the codecs still open after a failed run (the lists end empty).
  void CloseOpenedEncoders();
  void CloseOpenedDecoders();
  void WriteVideoStats(AVFormatContext* output, TOutputStreamState& ost, int frameSize);

  // Running a job: BeginTranscode starts it on a new worker thread (returned not yet started) or runs
  // it on the calling thread; RunTranscode is the whole run, NotifyTerminated reports its end.
  TFFmpegThread* BeginTranscode(bool threaded, TConvertPriority priority);
  void RunTranscode();
  void NotifyTerminated();

  // Stop and pause. A stop is seen by the packet loop; a pause takes effect at the run's next pause
  // point, where WaitWhilePaused blocks until the job is resumed or asked to stop. Pause points are
  // never reached while CodecLock is held.
  void RequestStop();
  void SetPaused(bool paused);
  bool Paused() const { return FPaused; }
  void WaitWhilePaused();
  // The pause point of a run's encoder threads: also ends when `abandoned` is set and
  // WakePausedThreads is called.
  void WaitWhilePaused(const std::atomic<bool>& abandoned);
  void WakePausedThreads();

  // Threads a run starts for its encoders: library log lines from them belong to the job.
  void AddHelperThread(unsigned long threadId);
  void RemoveHelperThread(unsigned long threadId);
  bool IsHelperThread(unsigned long threadId) const;

  // Sends a message to the log callback when one is assigned.
  void Log(int level, const std::string& text);
  __attribute__((format(printf, 3, 4))) void LogF(int level, const char* format, ...);

  // ---- Files -------------------------------------------------------------------------------------
  AVFormatContext* FInputFiles[MAX_FILES] = {};
  int64_t FInputTsOffsets[MAX_FILES] = {};
  double FInputTsScales[MAX_FILES][MAX_STREAMS] = {};
  int FInputFileCount = 0;
  // One decoder context per stream of every input file, made from the stream's codec parameters.
  std::vector<AVCodecContext*> FInputCodecs[MAX_FILES];
  // "re" as it was when each input was opened: that input's video streams are read at their own pace.
  int FInputRateEmulation[MAX_FILES] = {};
  AVFormatContext* FOutputFiles[MAX_FILES] = {};
  int FOutputFileCount = 0;
  TOutputCodec FOutputCodecs[MAX_FILES][MAX_STREAMS];
  TStreamMap FStreamMaps[MAX_STREAM_MAPS];
  int FStreamMapCount = 0;
  TMetaDataMap FMetaDataMaps[MAX_META_DATA_MAPS];
  int FMetaDataMapCount = 0;
  const AVInputFormat* FInputFormat = nullptr;
  const AVOutputFormat* FOutputFormat = nullptr;
  // The demuxer settings ("ar", "ac", "r", "s", "pix_fmt", TDemuxerSetting bits) given as options
  // since the last file was opened: only those reach the next input's demuxer, never a default or a
  // value learnt from an earlier input (a raw 8000 Hz file must not be read at 44100 Hz).
  unsigned FDemuxerSettingsGiven = 0;

  // ---- Picture ------------------------------------------------------------------------------------
  int FFrameWidth = 0;
  int FFrameHeight = 0;
  float FFrameAspectRatio = 0.0f;
  int FFramePixFmt = -1;
  int FPadTop = 0, FPadBottom = 0, FPadLeft = 0, FPadRight = 0;
  int FPadColor[3] = {16, 128, 128};
  int FCropTop = 0, FCropBottom = 0, FCropLeft = 0, FCropRight = 0;
  int FMaxFrames[4] = {};  // video, audio, data, subtitle
  TRational FFrameRate;
  // FFrameRate is the estimate of an opened input whose pictures come at a varying rate (and no
  // "r" has chosen one since): outputs that store a time per picture keep each picture's own time.
  bool FFrameRateVaries = false;
  // The highest frame rate an output may have ("max_frame_rate"); none when Num is 0. A faster one
  // is divided by the smallest whole number that brings it within.
  TRational FMaxFrameRate;
  float FVideoQScale = 0.0f;
  uint16_t* FIntraMatrix = nullptr;  // 64 coefficients, av_malloc'ed
  uint16_t* FInterMatrix = nullptr;
  std::string FVideoRcOverride;
  int FVideoDisabled = 0;
  int FVideoDiscard = 0;
  std::string FVideoCodecName;
  int FVideoCodecTag = 0;
  int FSameQuality = 0;
  int FDeinterlace = 0;
  int FTopFieldFirst = -1;
  int FMeThreshold = 0;
  int FIntraDcPrecision = 8;
  int FLoopInput = 0;
  int FLoopOutput = -1;
  int FQpHistogram = 0;
  int FIntraOnly = 0;

  // ---- Audio and subtitles ---------------------------------------------------------------------------
  int FAudioSampleRate = 44100;
  float FAudioQScale = -99999.0f;
  int FAudioDisabled = 0;
  int FAudioChannels = 2;
  std::string FAudioCodecName;
  int FAudioCodecTag = 0;
  std::string FAudioLanguage;
  int FSubtitleDisabled = 0;
  std::string FSubtitleCodecName;
  std::string FSubtitleLanguage;

  // ---- Muxing, times and metadata --------------------------------------------------------------------
  float FMuxPreload = 0.5f;
  float FMuxMaxDelay = 0.7f;
  int64_t FRecordingTime = INT64_MAX;
  int64_t FStartTime = 0;
  int64_t FRecTimestamp = 0;
  int64_t FInputTsOffset = 0;
  std::string FTitle, FAuthor, FCopyright, FComment, FGenre, FAlbum;
  int FYear = 0;
  int FTrack = 0;

  // ---- Run behaviour -----------------------------------------------------------------------------
  int FHexDump = 0, FPacketDump = 0, FPsnr = 0;
  int FPass = 0;
  std::string FPassLogFileName;
  int FAudioStreamCopy = 0, FVideoStreamCopy = 0, FSubtitleStreamCopy = 0;
  // The encoder a video or audio stream asked to be copied gets when its output cannot hold it as it
  // is ("vcodec_fallback", "acodec_fallback"); consumed by the stream's creation like the codec name.
  // Without one such a stream is refused.
  std::string FVideoCopyFallback, FAudioCopyFallback;
  // What the job's outputs do otherwise than asked, one text each ("Video: h264 cannot be stored in
  // FLV as it is; encoded with the profile's codec"); also logged.
  std::vector<std::string> FStreamNotes;
  int FVideoSyncMethod = -1;
  int FAudioSyncMethod = 0;
  float FAudioDriftThreshold = 0.1f;
  bool FCopyTimestamps = false;
  int FShortest = 0;
  int FVideoGlobalHeader = 0;
  std::string FVStatsFileName;
  FILE* FVStatsFile = nullptr;
  int FProgramID = 0;
  int FRateEmulation = 0;
  int FVideoChannel = 0;
  std::string FVideoStandard;
  int FAudioVolume = 256;
  bool FUsingVHook = false;
  int FVerbose = 1;
  int FThreadCount = 1;
  // Whether a run encodes on threads of its own (TEncodePipeline) while its thread reads, decodes
  // and converts: 1 yes, 0 no (one loop does everything), -1 when more than one CPU is available to
  // the process. Either way the outputs are the same.
  int FPipeline = -1;
  int64_t FVideoSize = 0, FAudioSize = 0, FExtraSize = 0;
  int FFramesDuplicated = 0, FFramesDropped = 0;
  int FInputSync = 0;
  int64_t FLimitFileSize = 0;
  int FUsingPgmYuv = 0;
  float FDtsDeltaThreshold = 10.0f;
  int FSwsFlags = 4;

  // ---- Generic options ---------------------------------------------------------------------------
  std::vector<std::string> FOptionNames;
  AVCodecContext* FCodecOptionContexts[5] = {};  // video, audio, data, subtitle, attachment
  AVFormatContext* FFormatOptionContext = nullptr;
  SwsContext* FScaleOptionContext = nullptr;
  // Options declared only by a particular codec, demuxer or muxer (libx264 "preset", mpeg2video
  // "scan_offset", the mpeg-ps muxer's "muxrate"): SetGenericOption records them as text, per codec
  // type (indexed like FCodecOptionContexts; video, audio and subtitle are used) and one dictionary
  // for demuxers and muxers together. They cannot be checked before the codec or format is known.
  // Whoever opens a real context hands the library a copy (av_dict_copy), so the job's record stays
  // whole for its later files: FCodecPrivateOptions[type] to avcodec_open2 of that type's encoder or
  // decoder, FFormatPrivateOptions to avformat_open_input and to avformat_write_header. The library
  // takes out what the opened codec or format declares; entries left in the copy were not used by it
  // (log them at level 2, a muxer option is naturally left over when a demuxer opens). FreeFileState
  // frees the dictionaries.
  AVDictionary* FCodecPrivateOptions[5] = {};
  AVDictionary* FFormatPrivateOptions = nullptr;

  // ---- Transcode run -------------------------------------------------------------------------------
  // The run's encoder threads, while a run that uses them is in its packet loop or end.
  std::unique_ptr<TEncodePipeline> FEncodePipeline;
  int64_t FTimerStart = 0;  // av_gettime_relative() when the packet loop began
  AVBSFContext* FVideoBitstreamFilters = nullptr;
  AVBSFContext* FAudioBitstreamFilters = nullptr;
  AVBSFContext* FSubtitleBitstreamFilters = nullptr;
  AVBSFContext* FBitstreamFilters[MAX_FILES][MAX_STREAMS] = {};
  int FBitBufferSize = DEFAULT_BIT_BUFFER_SIZE;
  uint8_t* FBitBuffer = nullptr;
  // Codecs the transcode set-up opened, most recently opened first.
  std::list<TOutputStreamState*> FOpenedEncoders;
  std::list<TInputStreamState*> FOpenedDecoders;
  // Decoded audio of the current frame as interleaved signed 16-bit samples; grown, never shrunk.
  uint8_t* FSamples = nullptr;
  unsigned int FSamplesSize = 0;
  uint8_t* FSubtitleOut = nullptr;  // encoded subtitles, SUBTITLE_OUT_SIZE bytes

  // ---- Encoding work (video and audio output, progress); kept for the engine object's life ------------
  uint8_t* FAudioBuf = nullptr;  // resampler output, then one encoder frame of 16-bit samples
  unsigned FAudioBufSize = 0;
  uint8_t* FAudioPadBuffer = nullptr;  // silence followed by the chunk when silence is inserted
  unsigned FAudioPadBufferSize = 0;
  AVFrame* FEncodeFrame = nullptr;    // the picture description handed to a video encoder
  AVPacket* FEncodePacket = nullptr;  // packets received from the encoders
  int FQpCounts[52] = {};             // quantiser histogram ("qphist")
  void FreeEncodeBuffers();

  // ---- Frame hooks ---------------------------------------------------------------------------------
  // Every decoded picture passes PreprocessPicture on its way to the outputs: deinterlacing, the video
  // hook modules (gated per picture by the before-hook callback or by the time ranges) and the custom
  // hook, which sees the picture as FHookBitmap. The work buffers, the bitmap, the converters and the
  // deinterlacer are made on first need, reused, and freed with the job's files.
  TVideoHookList* FVideoHooks = nullptr;
  std::vector<THookRange> FHookRanges;  // sorted by End
  int FHookRangeIndex = 0;
  int FHookRangeCount = 0;
  THookAction FHookAction = haContinue;  // decision for the current picture
  int FHookFrameNumber = 0;              // pictures pre-processed so far in the job
  // Buffers of the work picture, which hooks and the deinterlacer write instead of the decoder's
  // buffers. The picture takes one from the pool; an encoder that keeps the picture keeps its buffer,
  // and the pool gets it back when the encoder lets go, so no picture is allocated per frame.
  AVBufferPool* FHookBufferPool = nullptr;
  int FHookBufferSize = 0;  // bytes of each buffer of the pool
  AVPixelFormat FHookPixFmt = AV_PIX_FMT_BGR24;  // the bitmap's byte order: blue, green, red
  int FHookBitmapFormat = THookBitmap::BitsPerPixel;
  std::unique_ptr<THookBitmap> FHookBitmap;
  uint8_t* FHookRGBBuffer = nullptr;  // the picture in FHookPixFmt
  unsigned FHookRGBBufferSize = 0;
  SwsContext* FToRGBContext = nullptr;
  SwsContext* FFromRGBContext = nullptr;
  TDeinterlacer* FDeinterlacer = nullptr;
  // Pre-processes one decoded picture of the input stream; its planes and line sizes may be replaced
  // by the work picture's. Raises nothing: failures are logged at level 0 and handled.
  void PreprocessPicture(TInputStreamState& ist, AVFrame* picture);
  void FreeHookState();

  // ---- Run state -----------------------------------------------------------------------------------
  std::atomic<TFFmpegThread*> FThread{nullptr};
  std::atomic<bool> FRunning{false};
  std::atomic<bool> FStopRequested{false};
  std::atomic<bool> FFinished{false};
  std::atomic<bool> FTerminated{false};
  bool FHasException = false;
  std::string FExceptionMessage;
  int FTotalDuration = -1;  // milliseconds
  std::string FLastErrorText;

  // ---- Callbacks -----------------------------------------------------------------------------------
  TBeforeHookCallback FBeforeHookCallback;
  TCustomHookCallback FCustomHookCallback;
  TLogCallback FLogCallback;
  TProgressCallback FProgressCallback;
  TTerminateCallback FTerminateCallback;
  int64_t FProgressInterval = 500000;  // microseconds

 private:
  // Stages of a run (transcode set-up, packet loop).
  void BuildRunTables(TTranscodeRun& run);
  // The initial TsOffset of an input stream: a stream whose first timestamp lies further after the input's
  // start than a timestamp jump may ("dts_delta_threshold") is moved to the input's start.
  int64_t StreamStartOffset(const AVFormatContext* input, const AVStream* stream) const;
  std::string MissingStreamReason();
  int FindProgramStream(TTranscodeRun& run, AVMediaType type);
  void SelectSources(TTranscodeRun& run);
  void PrepareCodecs(TTranscodeRun& run);
  void PrepareStreamCopy(TOutputStreamState& ost, TInputStreamState& ist);
  // Checks a stream of this type asked to be copied (streamCopy set) into the output being created:
  // when its source cannot be stored there as it is, the copy flag is cleared and the fallback
  // encoder becomes the codec name (noted in FStreamNotes and logged); without a fallback the refusal
  // is raised. Nothing changes when the output holds the source, or no input is open to tell.
  void CheckCopy(AVFormatContext* output, AVMediaType type, int& streamCopy, std::string& fallback,
                 std::string& codecName);
  // The input stream that the next output stream of this type will be fed from, as the set-up pairs
  // them; null when no input has one.
  const AVStream* NextSourceOf(AVFormatContext* output, AVMediaType type) const;
  // A cut ("ss") of copied pictures starts at the key frame at or before its start.
  void StartCutAtKeyFrame(TTranscodeRun& run);
  void PrepareEncoding(TOutputStreamState& ost, TInputStreamState& ist);
  const char* SetUpPictureConversion(TOutputStreamState& ost, int width, int height, int format);
  AVCodecContext* DecoderContext(TInputStreamState& ist);
  std::string PassLogFileName(int position) const;
  void OpenPassLogFile(TOutputStreamState& ost, int position);
  bool DecoderOpen(const TInputStreamState& ist) const;
  void LogUnusedOptions(AVDictionary* options);
  void LogStreamMapping(TTranscodeRun& run);
  void OpenEncoder(TTranscodeRun& run, TOutputStreamState& ost);
  void OpenDecoder(TInputStreamState& ist);
  void CopyMetaData();
  void WriteHeaders(TTranscodeRun& run);
  void CloseEncoder(TOutputStreamState& ost);
  void CloseDecoder(TInputStreamState& ist);
  void FreeRunTables(TTranscodeRun& run);
  void DiscardPartialOutputs();
  bool EncodesOnThreads(const TTranscodeRun& run) const;
  void RunPacketLoop(TTranscodeRun& run);
  void EndRun(TTranscodeRun& run);
  std::string NothingConvertedFrom(const TTranscodeRun& run) const;
  // The first output file with video or audio streams to which no packet was written; -1 if none.
  int OutputWithoutPackets(const TTranscodeRun& run) const;
  int ProcessInputPacket(TTranscodeRun& run, TInputStreamState& ist, int position, AVPacket* packet);
  int DecodePackets(TTranscodeRun& run, TInputStreamState& ist, int position, AVPacket* packet);
  int ReceiveFrames(TTranscodeRun& run, TInputStreamState& ist, int position, const AVPacket* packet);
  int DecodeSubtitle(TTranscodeRun& run, TInputStreamState& ist, int position, AVPacket* packet);
  int ConvertSamples(TInputStreamState& ist, AVFrame* frame);
  void ApplyVolume(int sampleCount);
  void FeedOutputs(TTranscodeRun& run, TInputStreamState& ist, int position, AVFrame* picture, int sampleBytes,
                   AVSubtitle* subtitle, int64_t subtitlePts);
  void WriteMuxedPacket(AVFormatContext* output, AVPacket* packet, TOutputStreamState& ost);
  void WriteUnpackedPicture(AVFormatContext* output, AVPacket* packet, TOutputStreamState& ost);
  void EmulateRate(TInputStreamState& ist);
  // Copies a packet to an output; `take` moves the packet's data instead of referencing it (its last
  // user), leaving the packet empty.
  void CopyPacket(TTranscodeRun& run, TOutputStreamState& ost, TInputStreamState& ist, AVPacket* packet, bool take);
  void FlushEncoders(TTranscodeRun& run, int position);
  void DecideHookAction(int64_t pts);
  // A buffer of at least `size` bytes for the work picture, from FHookBufferPool; none when out of memory.
  AVBufferRef* TakeWorkBuffer(int size);
  void RunCustomHook(uint8_t* work[4], int workLinesize[4], AVPixelFormat format, int width, int height, int64_t pts);
  void StopHooking();
  // Video output's steps: crop, scale and pad one input picture into the planes the encoder takes
  // (false when it cannot be, logged); encode those planes as the next output picture.
  bool ConvertPicture(TOutputStreamState& ost, TInputStreamState& ist, const AVFrame* picture, uint8_t* planes[4],
                      int linesizes[4]);
  int EncodePicture(AVFormatContext* output, TOutputStreamState& ost, const AVFrame* picture,
                    uint8_t* const planes[4], const int linesizes[4]);
  int64_t OutputEnd() const;
  int64_t StreamEnd(const TInputStreamState& ist) const;
  std::atomic<bool> FPaused{false};
  std::mutex FPauseMutex;
  std::condition_variable FPauseChanged;
  mutable std::mutex FHelperThreadsMutex;
  std::vector<unsigned long> FHelperThreadIDs;

  void FreeOptionContexts();
  void FreeOutputFiles();
  void FreeInputFiles();
};

// A job of the component's job list.
class TFFmpeg : public TCustomFFmpeg {
 public:
  int FIndex = -1;
  unsigned long FThreadID = 0;  // thread running the job; routes library log lines to it
  TInputOptions FInputOptions;
  TOutputOptions FOutputOptions;
  // Set when a stop has asked a termination thread to report this job without running it.
  bool FTerminationQueued = false;
  // Set under the component's lock once the component has reported this job's termination.
  bool FEndReported = false;

  // Whether the job has started, or been stopped before it ran, and its termination has not been
  // reported yet (the component's lock held).
  bool EndAwaited() const { return (FRunning || FTerminated || FTerminationQueued) && !FEndReported; }

  // Job control used by the component.
  void StopJob();
  void SuspendJob();
  void ResumeJob();
};
