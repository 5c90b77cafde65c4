#include "EncodePipeline.h"

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <string>

#include "EncoderOutput.h"

namespace {

// Frames queued per stream. A few pictures keep the encoder busy while the run's thread decodes the
// next: up to 8, as long as they hold no more than 32 MiB (eight of 1080p, two of 4K), and never
// fewer than 2. Sound frames are small and come about twice as often as pictures.
constexpr int kMostQueuedPictures = 8;
constexpr int kFewestQueuedPictures = 2;
constexpr int kQueuedPictureBytes = 32 << 20;
constexpr int kQueuedSoundFrames = 16;

int QueuedPictures(const AVCodecContext* enc) {
  const int bytes = av::av_image_get_buffer_size(enc->pix_fmt, enc->width, enc->height, 1);
  if (bytes <= 0) return kFewestQueuedPictures;
  return std::clamp(kQueuedPictureBytes / bytes, kFewestQueuedPictures, kMostQueuedPictures);
}

}  // namespace

int AvailableCpuCount() {
  cpu_set_t cpus;
  CPU_ZERO(&cpus);
  if (sched_getaffinity(0, sizeof cpus, &cpus) != 0) return 1;
  return CPU_COUNT(&cpus);
}

#if defined(__SANITIZE_THREAD__)
#define UNDER_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define UNDER_THREAD_SANITIZER 1
#endif
#endif

int DecoderThreadsBesideEncoders() {
#ifdef UNDER_THREAD_SANITIZER
  // ThreadSanitizer cannot see how a frame-threaded decoder's threads hand buffers to each other
  // inside the uninstrumented libraries and reports every hand-off as a race: under it the decoder
  // keeps one thread, as on two CPUs, so the pipeline's own threads can be checked.
  return 1;
#else
  // More than 16 frame threads only add delay and memory.
  constexpr int kMostDecoderThreads = 16;
  return std::clamp(AvailableCpuCount() - 1, 1, kMostDecoderThreads);
#endif
}

// Something an encoder thread gives back to the run's thread: a packet or a line for the log.
struct TEncodePipeline::TEncoded {
  TStage* Stage = nullptr;
  AVPacket* Packet = nullptr;
  std::string Message;
};

struct TEncodePipeline::TStage {
  TOutputStreamState* Stream = nullptr;
  AVFormatContext* Output = nullptr;
  // Frames on their way to the encoder: a ring of reusable frames. The first of Count is the one the
  // thread works on; it leaves the ring only when the encoder is done with it.
  std::vector<AVFrame*> Ring;
  size_t Head = 0, Count = 0;
  bool EndQueued = false;  // the end of the stream follows the queued frames
  bool Ended = false;      // the thread has drained the encoder and stopped
  // Packets and messages on their way back, and packets ready for reuse.
  std::deque<TEncoded> Ready;
  std::vector<AVPacket*> Spare;
  AVPacket* Received = nullptr;  // the thread's own packet for avcodec_receive_packet
  std::thread Thread;
};

TEncodePipeline::TEncodePipeline(TCustomFFmpeg& engine, std::vector<TOutputStreamState>& streams) : FEngine(engine) {
  try {
    for (TOutputStreamState& ost : streams) {
      const AVMediaType type = OutputType(ost);
      if (!ost.EncodingNeeded || !ost.Enc || (type != AVMEDIA_TYPE_VIDEO && type != AVMEDIA_TYPE_AUDIO)) continue;
      FStages.push_back(std::make_unique<TStage>());
      TStage& stage = *FStages.back();
      stage.Stream = &ost;
      stage.Output = engine.FOutputFiles[ost.FileIndex];
      stage.Ring.resize(type == AVMEDIA_TYPE_VIDEO ? QueuedPictures(ost.Enc) : kQueuedSoundFrames);
      for (AVFrame*& frame : stage.Ring)
        if (!(frame = av::av_frame_alloc())) throw FFMpegException("av_mallocz fail");
      if (!(stage.Received = av::av_packet_alloc())) throw FFMpegException("av_mallocz fail");
    }
    for (auto& stage : FStages) stage->Thread = std::thread([this, &own = *stage] { RunStage(own); });
  } catch (...) {
    Release();
    throw;
  }
}

TEncodePipeline::~TEncodePipeline() { Release(); }

void TEncodePipeline::Release() {
  Abandon();
  for (auto& stage : FStages) {
    for (AVFrame*& frame : stage->Ring) av::av_frame_free(&frame);
    for (TEncoded& item : stage->Ready) av::av_packet_free(&item.Packet);
    for (AVPacket*& packet : stage->Spare) av::av_packet_free(&packet);
    av::av_packet_free(&stage->Received);
  }
  FStages.clear();
}

void TEncodePipeline::Abandon() {
  FAbandoned = true;
  {
    std::lock_guard lock(FLock);
  }
  FChanged.notify_all();
  FEngine.WakePausedThreads();
  for (auto& stage : FStages)
    if (stage->Thread.joinable()) stage->Thread.join();
}

TEncodePipeline::TStage* TEncodePipeline::StageOf(const TOutputStreamState& ost) const {
  for (const auto& stage : FStages)
    if (stage->Stream == &ost) return stage.get();
  return nullptr;
}

void TEncodePipeline::Send(TOutputStreamState& ost, AVFrame* frame) {
  TStage& stage = *StageOf(ost);
  std::unique_lock lock(FLock);
  WaitLocked(lock, [&] { return stage.Count < stage.Ring.size(); });
  if (stage.EndQueued) return;
  if (!frame) {
    stage.EndQueued = true;
  } else {
    AVFrame* slot = stage.Ring[(stage.Head + stage.Count) % stage.Ring.size()];
    // A picture without buffers of its own (never one the engine makes) is copied: the caller's
    // pixels may change before the encoder reads them.
    if (frame->buf[0]) {
      av::av_frame_move_ref(slot, frame);
    } else {
      const int copied = av::av_frame_ref(slot, frame);
      av::av_frame_unref(frame);
      if (copied < 0) throw FFMpegException("av_mallocz fail");
    }
    ++stage.Count;
  }
  FChanged.notify_all();
}

void TEncodePipeline::WriteReady() {
  std::unique_lock lock(FLock);
  if (FFailure) std::rethrow_exception(FFailure);
  WriteReadyLocked(lock);
}

void TEncodePipeline::WriteReadyLocked(std::unique_lock<std::mutex>& lock) {
  std::vector<TEncoded>& batch = FBatch;
  batch.clear();
  for (auto& stage : FStages)
    while (!stage->Ready.empty()) {
      batch.push_back(std::move(stage->Ready.front()));
      stage->Ready.pop_front();
    }
  if (batch.empty()) return;
  lock.unlock();
  size_t written = 0;
  try {
    for (; written < batch.size(); ++written) {
      TEncoded& item = batch[written];
      if (item.Packet)
        WriteEncodedPacket(FEngine, item.Stage->Output, *item.Stage->Stream, item.Packet);
      else
        FEngine.Log(0, item.Message);
    }
  } catch (...) {
    for (TEncoded& item : batch) av::av_packet_free(&item.Packet);
    batch.clear();
    lock.lock();
    throw;
  }
  lock.lock();
  for (TEncoded& item : batch)
    if (item.Packet) item.Stage->Spare.push_back(item.Packet);
  batch.clear();
}

void TEncodePipeline::WaitUntilIdle() {
  std::unique_lock lock(FLock);
  // A stage hands a frame's packets back before it lets the frame go, so once idle they are all written.
  WaitLocked(lock, [&] {
    for (const auto& stage : FStages)
      if (stage->Count > 0 && !stage->Ended) return false;
    return true;
  });
}

void TEncodePipeline::Finish() {
  std::unique_lock lock(FLock);
  for (auto& stage : FStages) stage->EndQueued = true;
  FChanged.notify_all();
  WaitLocked(lock, [&] {
    for (const auto& stage : FStages)
      if (!stage->Ended) return false;
    return true;
  });
  lock.unlock();
  for (auto& stage : FStages)
    if (stage->Thread.joinable()) stage->Thread.join();
}

void TEncodePipeline::WaitLocked(std::unique_lock<std::mutex>& lock, const std::function<bool()>& done) {
  for (;;) {
    if (FFailure) std::rethrow_exception(FFailure);
    bool ready = false;
    for (const auto& stage : FStages) ready |= !stage->Ready.empty();
    // Writing lets the lock go: everything is looked at again before waiting.
    if (ready) {
      WriteReadyLocked(lock);
      continue;
    }
    if (done()) return;
    FChanged.wait(lock);
  }
}

void TEncodePipeline::RunStage(TStage& stage) {
  FEngine.AddHelperThread(static_cast<unsigned long>(gettid()));
  try {
    for (;;) {
      AVFrame* frame = nullptr;
      {
        std::unique_lock lock(FLock);
        FChanged.wait(lock, [&] { return FAbandoned || stage.Count > 0 || stage.EndQueued; });
        if (FAbandoned) break;
        if (stage.Count > 0) frame = stage.Ring[stage.Head];
      }
      EncodeItem(stage, frame);
      std::lock_guard lock(FLock);
      if (!frame) {
        stage.Ended = true;
        FChanged.notify_all();
        break;
      }
      stage.Head = (stage.Head + 1) % stage.Ring.size();
      --stage.Count;
      FChanged.notify_all();
    }
  } catch (...) {
    std::lock_guard lock(FLock);
    if (!FFailure) FFailure = std::current_exception();
    stage.Ended = true;
    FChanged.notify_all();
  }
  FEngine.RemoveHelperThread(static_cast<unsigned long>(gettid()));
}

// Runs the encoder on one frame (none: drains it), exactly as the run's thread does without the
// pipeline (SendFrameToEncoder), with its packets going back to the run's thread. A paused job does
// no codec work here either.
void TEncodePipeline::EncodeItem(TStage& stage, AVFrame* frame) {
  FEngine.WaitWhilePaused(FAbandoned);
  if (FAbandoned) {
    if (frame) av::av_frame_unref(frame);
    return;
  }
  TOutputStreamState& ost = *stage.Stream;
  std::string refused;
  const bool accepted = SendFrameToEncoder(ost, frame, refused);
  if (frame) av::av_frame_unref(frame);
  if (!accepted) {
    std::lock_guard lock(FLock);
    stage.Ready.push_back(TEncoded{&stage, nullptr, refused});
    FChanged.notify_all();
    return;
  }
  AVPacket* packet = stage.Received;
  while (ReceivePacket(ost, packet)) {
    std::lock_guard lock(FLock);
    AVPacket* kept = nullptr;
    if (!stage.Spare.empty()) {
      kept = stage.Spare.back();
      stage.Spare.pop_back();
    } else if (!(kept = av::av_packet_alloc())) {
      av::av_packet_unref(packet);
      throw FFMpegException("av_mallocz fail");
    }
    av::av_packet_move_ref(kept, packet);
    stage.Ready.push_back(TEncoded{&stage, kept, {}});
    FChanged.notify_all();
  }
}
