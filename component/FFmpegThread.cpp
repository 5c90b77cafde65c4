// Running jobs: the worker and termination threads, the start and end of a run, and the job control
// that the component applies to each job.
#include "FFmpegThread.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <thread>

unsigned long CurrentThreadId() { return static_cast<unsigned long>(gettid()); }

void ApplyThreadPriority(TConvertPriority priority) {
  sched_param param{};
  if (priority == tpIdle) {
    pthread_setschedparam(pthread_self(), SCHED_IDLE, &param);
    return;
  }
  // A thread inherits its creator's scheduling, so the policy and niceness are set explicitly, relative
  // to the niceness of the process's main thread.
  pthread_setschedparam(pthread_self(), SCHED_OTHER, &param);
  static constexpr int kNicenessAdded[] = {19, 10, 5, 0};  // by TConvertPriority
  errno = 0;
  const int base = getpriority(PRIO_PROCESS, static_cast<id_t>(getpid()));
  if (base == -1 && errno != 0) return;
  setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), std::min(19, base + kNicenessAdded[priority]));
}

// ---- Threads ---------------------------------------------------------------------------------------

TFFmpegThread::TFFmpegThread(std::shared_ptr<TCustomFFmpeg> engine, TConvertPriority priority)
    : FEngine(std::move(engine)), FPriority(priority) {
  std::thread(&TFFmpegThread::Main, this).detach();
  std::unique_lock lock(FGateMutex);
  FGateChanged.wait(lock, [this] { return FIdPublished; });
}

void TFFmpegThread::Start() {
  {
    std::lock_guard lock(FGateMutex);
    FStarted = true;
  }
  FGateChanged.notify_all();
}

void TFFmpegThread::Main(TFFmpegThread* self) {
  {
    std::unique_lock lock(self->FGateMutex);
    self->FThreadID = CurrentThreadId();
    self->FIdPublished = true;
    self->FGateChanged.notify_all();
    self->FGateChanged.wait(lock, [self] { return self->FStarted; });
  }
  ApplyThreadPriority(self->FPriority);
  try {
    self->Execute();
  } catch (...) {
    // Execute reports every failure through the job's termination; nothing may leave the thread.
  }
  delete self;
}

void TFFmpegThread::Execute() { FEngine->RunTranscode(); }

void TDoTerminateThread::Execute() { FEngine->NotifyTerminated(); }

// ---- Start and end of a run -------------------------------------------------------------------------

TFFmpegThread* TCustomFFmpeg::BeginTranscode(bool threaded, TConvertPriority priority) {
  if (FRunning || FTerminated) return nullptr;
  std::string failure;
  if (FOutputFileCount <= 0)
    failure = "Must supply at least one output file";
  else if (FInputFileCount == 0)
    failure = "Must supply at least one input file";
  std::shared_ptr<TCustomFFmpeg> self = weak_from_this().lock();
  if (failure.empty() && threaded && !self) failure = "A job run on a worker thread must be shared";

  TFFmpegThread* thread = nullptr;
  if (failure.empty()) {
    FRunning = true;
    FStopRequested = FFinished = FTerminated = false;
    if (!threaded) {
      RunTranscode();
      return nullptr;
    }
    try {
      thread = new TFFmpegThread(self, priority);
    } catch (const std::exception& e) {
      FRunning = false;
      failure = e.what();
    }
  }
  if (!failure.empty()) {
    FreeFileState();
    try {
      Log(-1, failure);
    } catch (...) {
    }
    FHasException = true;
    FExceptionMessage = failure;
    NotifyTerminated();
    return nullptr;
  }
  FThread = thread;
  return thread;
}

void TCustomFFmpeg::RunTranscode() {
  FFinished = false;
  std::string failure;
  try {
    Transcode();
  } catch (const std::exception& e) {
    failure = e.what();
    if (failure.empty()) failure = "Unknown error";
  } catch (...) {
    failure = "Unknown error";
  }
  if (!failure.empty()) {
    try {
      Log(-1, failure);
    } catch (...) {
    }
    FHasException = true;
    FExceptionMessage = failure;
  }
  FreeFileState();
  NotifyTerminated();
}

void TCustomFFmpeg::NotifyTerminated() {
  FRunning = false;
  FTerminated = true;
  try {
    if (FTerminateCallback) FTerminateCallback(*this);
  } catch (...) {
    // A failing termination handler must not keep the job from ending.
  }
  // Cleared only after the report, so that destroying the job waits for its termination event.
  FThread = nullptr;
}

// ---- Job control -------------------------------------------------------------------------------------

void TFFmpeg::StopJob() {
  if (FRunning) {
    RequestStop();
    return;
  }
  if (FTerminated || FTerminationQueued) return;
  FTerminationQueued = true;
  std::shared_ptr<TCustomFFmpeg> self = weak_from_this().lock();
  TDoTerminateThread* thread = nullptr;
  try {
    if (self) thread = new TDoTerminateThread(self);
  } catch (const std::exception&) {
  }
  if (!thread) {
    NotifyTerminated();  // no thread to report from: report here
    return;
  }
  FThread = thread;
  thread->Start();
}

void TFFmpeg::SuspendJob() {
  if (FThread && !Paused()) SetPaused(true);
}

void TFFmpeg::ResumeJob() {
  if (FThread && Paused()) SetPaused(false);
}
