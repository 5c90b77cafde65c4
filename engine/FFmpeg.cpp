// Engine state: construction, option reset, per-job preparation and release of the job's files.
#include "FFmpeg.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdarg>
#include <thread>

#include "EncodePipeline.h"
#include "FrameHook.h"

// Every option starts at the same defaults that PrepareJob restores for each job.
TCustomFFmpeg::TCustomFFmpeg() { ResetOptions(); }

// The stop is requested first, then the destructor waits about one second (10 × 100 ms) for the
// worker to clear FThread. The job's files are freed whether or not the worker has cleared it by
// then.
TCustomFFmpeg::~TCustomFFmpeg() {
  RequestStop();
  for (int i = 0; i < 10 && FThread.load() != nullptr; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  FreeFileState();
}

// This only sets values: the pointers it nulls (matrices, vstats file, bit buffer) are not freed
// here. PrepareJob therefore calls FreeFileState before it.
void TCustomFFmpeg::ResetOptions() {
  FInputFileCount = 0;
  FOutputFileCount = 0;
  for (auto& file : FInputTsScales)
    for (double& scale : file) scale = 0.0;
  FStreamMapCount = 0;
  FMetaDataMapCount = 0;
  FInputFormat = nullptr;
  FOutputFormat = nullptr;
  FDemuxerSettingsGiven = 0;

  FFrameWidth = 0;
  FFrameHeight = 0;
  FFrameAspectRatio = 0.0f;
  FFramePixFmt = -1;
  FPadTop = FPadBottom = FPadLeft = FPadRight = 0;
  // The default pad colour is black in limited-range YUV.
  FPadColor[0] = 16;
  FPadColor[1] = 128;
  FPadColor[2] = 128;
  FCropTop = FCropBottom = FCropLeft = FCropRight = 0;
  // INT_MAX for every media kind means no frame limit.
  for (int& limit : FMaxFrames) limit = INT_MAX;
  FFrameRate = TRational{};
  FFrameRateVaries = false;
  FMaxFrameRate = TRational{};
  FVideoQScale = 0.0f;
  FIntraMatrix = nullptr;
  FInterMatrix = nullptr;
  FVideoRcOverride.clear();
  FVideoDisabled = 0;
  FVideoDiscard = 0;
  FVideoCodecName.clear();
  FVideoCodecTag = 0;
  FSameQuality = 0;
  FDeinterlace = 0;
  FTopFieldFirst = -1;
  FMeThreshold = 0;
  FIntraDcPrecision = 8;
  FLoopInput = 0;
  FLoopOutput = -1;
  FQpHistogram = 0;
  FIntraOnly = 0;

  FAudioSampleRate = 44100;
  FAudioQScale = -99999.0f;
  FAudioDisabled = 0;
  FAudioChannels = 2;
  FAudioCodecName.clear();
  FAudioCodecTag = 0;
  FAudioLanguage.clear();
  FSubtitleDisabled = 0;
  FSubtitleCodecName.clear();
  FSubtitleLanguage.clear();

  FMuxPreload = 0.5f;
  FMuxMaxDelay = 0.7f;
  // INT64_MAX means there is no recording time limit until "t" sets one.
  FRecordingTime = INT64_MAX;
  FStartTime = 0;
  FRecTimestamp = 0;
  FInputTsOffset = 0;
  FTitle.clear();
  FAuthor.clear();
  FCopyright.clear();
  FComment.clear();
  FGenre.clear();
  FAlbum.clear();
  FYear = 0;
  FTrack = 0;

  FHexDump = FPacketDump = FPsnr = 0;
  FPass = 0;
  FPassLogFileName.clear();
  FAudioStreamCopy = FVideoStreamCopy = FSubtitleStreamCopy = 0;
  FVideoCopyFallback.clear();
  FAudioCopyFallback.clear();
  FStreamNotes.clear();
  FVideoSyncMethod = -1;
  FAudioSyncMethod = 0;
  FAudioDriftThreshold = 0.1f;
  FCopyTimestamps = false;
  FShortest = 0;
  FVideoGlobalHeader = 0;
  FVStatsFileName.clear();
  FVStatsFile = nullptr;
  FProgramID = 0;
  FRateEmulation = 0;
  FVideoChannel = 0;
  FVideoStandard.clear();
  FAudioVolume = 256;
  FUsingVHook = false;
  FVerbose = 1;
  FThreadCount = 1;
  FPipeline = -1;
  FVideoSize = FAudioSize = FExtraSize = 0;
  FFramesDuplicated = FFramesDropped = 0;
  FInputSync = 0;
  FLimitFileSize = 0;
  FUsingPgmYuv = 0;
  FDtsDeltaThreshold = 10.0f;
  FSwsFlags = 4;

  FOptionNames.clear();
  FVideoBitstreamFilters = FAudioBitstreamFilters = FSubtitleBitstreamFilters = nullptr;
  FBitBufferSize = DEFAULT_BIT_BUFFER_SIZE;
  FBitBuffer = nullptr;

  FVideoHooks = nullptr;
  FHookRanges.clear();
  FHookRangeIndex = 0;
  FHookRangeCount = 0;
  FHookAction = haContinue;
  FHookFrameNumber = 0;
  FThread = nullptr;
  FHasException = false;
}

// Nothing happens while the media libraries are unbound. Otherwise the previous job's state is
// freed before its options are reset, and the run flags are cleared.
void TCustomFFmpeg::PrepareJob() {
  if (!MediaLibrariesBound()) return;
  FreeFileState();
  ResetOptions();
  FRunning = FStopRequested = FFinished = FTerminated = false;
  FTotalDuration = -1;

  static constexpr AVMediaType kOptionTypes[5] = {AVMEDIA_TYPE_VIDEO, AVMEDIA_TYPE_AUDIO, AVMEDIA_TYPE_DATA,
                                                  AVMEDIA_TYPE_SUBTITLE, AVMEDIA_TYPE_ATTACHMENT};
  // The contexts are allocated in the same order as FCodecOptionContexts (video, audio, data,
  // subtitle, attachment). A failed allocation leaves that slot null.
  for (int i = 0; i < 5; ++i) {
    FCodecOptionContexts[i] = av::avcodec_alloc_context3(nullptr);
    if (FCodecOptionContexts[i]) FCodecOptionContexts[i]->codec_type = kOptionTypes[i];
  }
  FFormatOptionContext = av::avformat_alloc_context();
  // This is a small 16×16 scaler that holds the scaling options, made with the job's FSwsFlags.
  FScaleOptionContext = av::sws_getContext(16, 16, AV_PIX_FMT_YUV420P, 16, 16, AV_PIX_FMT_YUV420P, FSwsFlags,
                                           nullptr, nullptr, nullptr);
}

// The format and scale contexts are nulled here by hand so that a second call frees nothing twice.
void TCustomFFmpeg::FreeOptionContexts() {
  for (AVCodecContext*& context : FCodecOptionContexts) av::avcodec_free_context(&context);
  for (AVDictionary*& options : FCodecPrivateOptions) av::av_dict_free(&options);
  av::av_dict_free(&FFormatPrivateOptions);
  if (FFormatOptionContext) {
    av::avformat_free_context(FFormatOptionContext);
    FFormatOptionContext = nullptr;
  }
  if (FScaleOptionContext) {
    av::sws_freeContext(FScaleOptionContext);
    FScaleOptionContext = nullptr;
  }
}

// Closing an open codec takes CodecLock; a context that was never opened is only memory. A job that
// never ran (one refused at its start, under the component's lock) so never waits for CodecLock.
namespace {
void FreeCodecContext(AVCodecContext*& context) {
  if (!context) return;
  // The lock is deferred and taken only for an open context, so freeing an unopened one never
  // waits on CodecLock.
  std::unique_lock lock(CodecLock, std::defer_lock);
  if (av::avcodec_is_open(context)) lock.lock();
  av::avcodec_free_context(&context);
}
}  // namespace

void TCustomFFmpeg::FreeOutputFiles() {
  for (int i = 0; i < FOutputFileCount; ++i) {
    AVFormatContext* output = FOutputFiles[i];
    for (TOutputCodec& codec : FOutputCodecs[i]) {
      if (codec.Context) FreeCodecContext(codec.Context);
      // Each entry is reset, so a later job starts with no context and no copy flag.
      codec = TOutputCodec{};
    }
    for (AVBSFContext*& filters : FBitstreamFilters[i]) av::av_bsf_free(&filters);
    // A slot whose output was never created still has its codec and filter entries freed above.
    if (!output) continue;
    // The file name is read before the context goes: an output that stayed empty is deleted.
    const std::string fileName = output->url ? output->url : "";
    // Muxers flagged AVFMT_NOFILE have no I/O context of their own to close.
    if (!(output->oformat->flags & AVFMT_NOFILE)) av::avio_closep(&output->pb);
    struct stat info {};
    // Only a regular file of size zero is deleted; pipes, devices and non-empty outputs are kept.
    if (!fileName.empty() && stat(fileName.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_size == 0)
      unlink(fileName.c_str());
    av::avformat_free_context(output);
    FOutputFiles[i] = nullptr;
  }
  FOutputFileCount = 0;
}

void TCustomFFmpeg::FreeInputFiles() {
  for (int i = 0; i < FInputFileCount; ++i) {
    for (AVCodecContext*& decoder : FInputCodecs[i]) FreeCodecContext(decoder);
    FInputCodecs[i].clear();
    av::avformat_close_input(&FInputFiles[i]);
  }
  FInputFileCount = 0;
}

void TCustomFFmpeg::FreeFileState() {
  if (!MediaLibrariesBound()) return;
  // The encode pipeline is destroyed before the option contexts, output codec contexts and files
  // are freed.
  FEncodePipeline.reset();
  FreeOptionContexts();
  FreeOutputFiles();
  FreeInputFiles();

  av::av_freep(&FIntraMatrix);
  av::av_freep(&FInterMatrix);
  // The file is closed before its name is cleared, so no open stream is left behind.
  if (FVStatsFile) {
    fclose(FVStatsFile);
    FVStatsFile = nullptr;
  }
  FVStatsFileName.clear();
  FOptionNames.clear();
  FVideoCodecName.clear();
  FAudioCodecName.clear();
  FSubtitleCodecName.clear();
  FVideoCopyFallback.clear();
  FAudioCopyFallback.clear();
  FVideoStandard.clear();
  FVideoRcOverride.clear();
  FAudioLanguage.clear();
  FSubtitleLanguage.clear();
  av::av_freep(&FBitBuffer);
  av::av_freep(&FSamples);
  FSamplesSize = 0;
  av::av_freep(&FSubtitleOut);
  FreeEncodeBuffers();

  ReleaseVideoHooks(FVideoHooks);
  FreeHookState();
}

void TCustomFFmpeg::Log(int level, const std::string& text) {
  if (FLogCallback) FLogCallback(*this, level, text);
}

// The callback check comes before formatting, so nothing is formatted when no one listens. Texts
// longer than 4095 characters are cut short by vsnprintf.
void TCustomFFmpeg::LogF(int level, const char* format, ...) {
  if (!FLogCallback) return;
  char text[4096];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof text, format, args);
  va_end(args);
  FLogCallback(*this, level, text);
}
