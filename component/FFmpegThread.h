// Threads that run jobs. A TFFmpegThread runs one job's whole transcode; a TDoTerminateThread reports
// the termination of a job that is stopped before it ran. Both are created held at a start gate (their
// thread id is known before they run), free themselves when they end, and keep their engine alive
// until then.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>

#include "FFmpeg.h"

// The kernel's id of the calling thread (what FThreadID holds).
unsigned long CurrentThreadId();
// Sets the calling thread's scheduling: tpIdle runs only when the processor is otherwise idle; the
// others add 10, 5 and 0 to the niceness of the process's main thread. Best effort: a refused change
// leaves the thread as it is.
void ApplyThreadPriority(TConvertPriority priority);

class TFFmpegThread {
 public:
  TFFmpegThread(std::shared_ptr<TCustomFFmpeg> engine, TConvertPriority priority);
  virtual ~TFFmpegThread() = default;
  TFFmpegThread(const TFFmpegThread&) = delete;
  TFFmpegThread& operator=(const TFFmpegThread&) = delete;

  unsigned long ThreadID() const { return FThreadID; }
  // Lets the thread run. Afterwards the object belongs to the thread, which deletes it at its end.
  void Start();

 protected:
  virtual void Execute();  // RunTranscode of the engine
  std::shared_ptr<TCustomFFmpeg> FEngine;

 private:
  static void Main(TFFmpegThread* self);

  TConvertPriority FPriority;
  unsigned long FThreadID = 0;
  std::mutex FGateMutex;
  std::condition_variable FGateChanged;
  bool FIdPublished = false;
  bool FStarted = false;
};

class TDoTerminateThread : public TFFmpegThread {
 public:
  explicit TDoTerminateThread(std::shared_ptr<TCustomFFmpeg> engine) : TFFmpegThread(std::move(engine), tpIdle) {}

 protected:
  void Execute() override;  // NotifyTerminated of the engine
};
