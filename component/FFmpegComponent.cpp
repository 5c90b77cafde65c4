#include "FFmpegComponent.h"

#include <algorithm>
#include <chrono>
#include <shared_mutex>
#include <thread>
#include <utility>

#include "EngineLog.h"
#include "Format.h"
#include "FFmpegThread.h"
#include "RecordOptions.h"

namespace {

constexpr auto kTimerInterval = std::chrono::milliseconds(100);

// Option "v": the job's verbosity, the library's level and the engine's global level.
void ApplyLogLevel(TCustomFFmpeg& engine, int level) {
  engine.FVerbose = level;
  SetMediaLogLevel(level);
}

TFFmpeg* AsJob(TCustomFFmpeg& engine) { return dynamic_cast<TFFmpeg*>(&engine); }

std::string MessageOf(const std::exception& e) {
  const std::string message = e.what();
  return message.empty() ? "Unknown error" : message;
}

// The stretches of event delivery the calling thread is inside, and the jobs their handlers removed.
struct TDeliveryState {
  int Depth = 0;
  std::vector<std::pair<std::shared_ptr<TComponentLink>, std::vector<std::shared_ptr<TFFmpeg>>>> Removed;
};
thread_local TDeliveryState GDelivery;

}  // namespace

// A handler that removes jobs runs under the component's lock, on a thread that may be the removed
// job's own: waiting there for the jobs' threads would wait for itself and keep the other jobs'
// terminations out. So the removal is done when the outermost delivery has returned and the lock is
// free; the hook gate keeps the component from being destroyed meanwhile.
class TCustomFFmpegComponent::TDeliveryScope {
 public:
  // job: the job whose event is delivered (it is not waited for), or null.
  explicit TDeliveryScope(const TCustomFFmpeg* job) : FJob(job) { ++GDelivery.Depth; }
  ~TDeliveryScope() {
    if (--GDelivery.Depth > 0 || GDelivery.Removed.empty()) return;
    auto removed = std::exchange(GDelivery.Removed, {});
    for (auto& [link, jobs] : removed) {
      try {
        std::shared_lock gate(link->HookGate);
        if (link->Owner) link->Owner->DestroyJobs(jobs, FJob);
      } catch (...) {
      }
    }
  }
  TDeliveryScope(const TDeliveryScope&) = delete;
  TDeliveryScope& operator=(const TDeliveryScope&) = delete;

  static bool Inside() { return GDelivery.Depth > 0; }
  static void DeferRemoval(const std::shared_ptr<TComponentLink>& link, std::vector<std::shared_ptr<TFFmpeg>> jobs) {
    for (const auto& job : jobs) job->RequestStop();
    GDelivery.Removed.emplace_back(link, std::move(jobs));
  }

 private:
  const TCustomFFmpeg* FJob;
};

TLogLevel LogLevelOfEngineLevel(int level) {
  if (level < 0) return llQuiet;
  if (level >= 3) return llAll;
  return static_cast<TLogLevel>(level + 1);
}

TCustomFFmpegComponent::TCustomFFmpegComponent()
    : FLink(std::make_shared<TComponentLink>()), FLock(FLink->Lock) {
  FLink->Owner = this;
  FProbe.Init();
  RegisterLogComponent(FLink);
}

TCustomFFmpegComponent::~TCustomFFmpegComponent() {
  Disconnect();
  // The jobs are stopped and released; threads that outlive the component deliver nothing.
  ClearJobs();
}

void TCustomFFmpegComponent::Disconnect() {
  UnregisterLogComponent(FLink.get());
  // The hook gate first: a hook handler may use the component's operations, which take the lock.
  std::unique_lock hooks(FLink->HookGate);
  std::lock_guard lock(FLock);
  FLink->Owner = nullptr;
  FPendingCount = 0;
}

// ---- Operations ------------------------------------------------------------------------------------

bool TCustomFFmpegComponent::BindMediaLibraries(const std::string& folder, bool versionedNames) {
  try {
    if (!BindAllLibraries(folder, versionedNames)) {
      FLastErrorText = MediaLibraryError();
      return false;
    }
    InstallEngineLogReceiver();
    SetMediaLogLevel(FLogLevel - 1);
    return true;
  } catch (const std::exception& e) {
    FLastErrorText = MessageOf(e);
    return false;
  }
}

int TCustomFFmpegComponent::AddInputFile(const std::string& fileName, TInputOptions* options) {
  try {
    auto job = std::make_shared<TFFmpeg>();
    job->PrepareJob();
    ApplyLogLevel(*job, FLogLevel - 1);
    if (options) {
      if (options->FileName.empty()) options->FileName = fileName;
      job->FInputOptions = *options;
      ApplyInputRecord(*job, job->FInputOptions);
    } else {
      job->FInputOptions.Initialise();
    }
    job->FThreadCount = FCodecThreads > 0 ? FCodecThreads : std::max(1u, std::thread::hardware_concurrency());
    job->FPipeline = FPipeline;
    if (!job->OpenInputFile(fileName)) {
      FLastErrorText = job->FLastErrorText;
      return -1;
    }
    ConnectEvents(*job);
    std::lock_guard lock(FLock);
    FJobs.Add(job);
    return job->FIndex;
  } catch (const std::exception& e) {
    FLastErrorText = MessageOf(e);
    return -1;
  }
}

bool TCustomFFmpegComponent::SetOutputFile(int index, const std::string& fileName, TOutputOptions* options,
                                           const std::string& overridingOptions) {
  std::shared_ptr<TFFmpeg> job;
  {
    std::lock_guard lock(FLock);
    job = FJobs.Share(index);  // an invalid index reaches the caller
  }
  try {
    if (options) {
      if (options->FileName.empty()) options->FileName = fileName;
      job->FOutputOptions = *options;
      ApplyOutputRecord(*job, job->FOutputOptions);
      ConnectHook(*job, job->FOutputOptions);
    } else {
      job->FOutputOptions.Initialise();
    }
    ApplyOptionText(*job, overridingOptions);
    if (!job->OpenOutputFile(fileName)) {
      FLastErrorText = job->FLastErrorText;
      return false;
    }
    return true;
  } catch (const std::exception& e) {
    FLastErrorText = MessageOf(e);
    return false;
  }
}

void TCustomFFmpegComponent::StartConversion(int workerCount) {
  try {
    // With workers, a job refused at its start reports its termination from here, under the lock.
    TDeliveryScope delivery(nullptr);
    std::lock_guard lock(FLock);
    ClearEngineLogBuffers();
    FNextJobIndex = 0;
    FCompletedCount = 0;
    FWorkerCount = workerCount;
    FJobsToRunHere.clear();
    FPendingCount = FJobs.Count();
    const int starts = workerCount <= 0 ? 1 : workerCount;
    for (int started = 0; started < starts && FPendingCount > 0; ++started) StartNextJob();
  } catch (const std::exception& e) {
    FLastErrorText = MessageOf(e);
    RefuseJobsNotStarted(FLastErrorText);
    return;
  }
  try {
    RunQueuedJobsHere();
  } catch (const std::exception& e) {
    FLastErrorText = MessageOf(e);
  }
}

void TCustomFFmpegComponent::RefuseJobsNotStarted(const std::string& reason) {
  std::lock_guard lock(FLock);
  FPendingCount = 0;
  FJobsToRunHere.clear();
  for (int i = 0; i < FJobs.Count(); ++i) {
    TFFmpeg* job = FJobs.Find(i);
    if (!job || job->FRunning || job->FTerminated || job->FTerminationQueued) continue;
    job->FHasException = true;
    job->FExceptionMessage = reason;
    job->StopJob();
  }
}

void TCustomFFmpegComponent::StopAll() {
  std::lock_guard lock(FLock);
  FPendingCount = 0;
  FJobsToRunHere.clear();
  for (int i = 0; i < FJobs.Count(); ++i)
    if (TFFmpeg* job = FJobs.Find(i)) job->StopJob();
}

void TCustomFFmpegComponent::PauseAll() {
  std::lock_guard lock(FLock);
  for (int i = 0; i < FJobs.Count(); ++i)
    if (TFFmpeg* job = FJobs.Find(i)) job->SuspendJob();
}

void TCustomFFmpegComponent::ResumeAll() {
  std::lock_guard lock(FLock);
  for (int i = 0; i < FJobs.Count(); ++i)
    if (TFFmpeg* job = FJobs.Find(i)) job->ResumeJob();
}

bool TCustomFFmpegComponent::StartJob(int index) {
  try {
    // A job refused at its start reports its termination from here, under the lock.
    TDeliveryScope delivery(nullptr);
    std::lock_guard lock(FLock);
    const TFFmpeg& job = FJobs.Items(index);
    if (job.FRunning || job.FTerminated || job.FTerminationQueued) {
      FLastErrorText = Format("Job %d has already started", index);
      return false;
    }
    RunJob(index, true);
    return true;
  } catch (const std::exception& e) {
    FLastErrorText = MessageOf(e);
    return false;
  }
}

void TCustomFFmpegComponent::StopJob(int index) {
  std::lock_guard lock(FLock);
  if (TFFmpeg* job = FJobs.Find(index)) job->StopJob();
}

bool TCustomFFmpegComponent::ReleaseJob(int index) {
  std::shared_ptr<TFFmpeg> job;
  try {
    std::lock_guard lock(FLock);
    if (FJobs.Items(index).EndAwaited()) {
      FLastErrorText = Format("Job %d has not ended", index);
      return false;
    }
    job = FJobs.Release(index);
    // Its thread may still be returning from the termination event.
    if (job->FThread.load() != nullptr) FEndingJobs.push_back(job);
  } catch (const std::exception& e) {
    FLastErrorText = MessageOf(e);
    return false;
  }
  // The last reference may be this one: the job's files and contexts go outside the lock.
  job.reset();
  return true;
}

int TCustomFFmpegComponent::RunningJobs() {
  std::lock_guard lock(FLock);
  int running = 0;
  for (int i = 0; i < FJobs.Count(); ++i)
    if (const TFFmpeg* job = FJobs.Find(i); job && job->EndAwaited()) ++running;
  return running;
}

std::string TCustomFFmpegComponent::JobNotes(int index) {
  std::shared_ptr<TFFmpeg> job;
  try {
    std::lock_guard lock(FLock);
    job = FJobs.Share(index);
  } catch (const std::exception&) {
    return "";
  }
  std::string notes;
  for (const std::string& note : job->FStreamNotes) notes += (notes.empty() ? "" : "\n") + note;
  return notes;
}

void TCustomFFmpegComponent::RemoveJob(int index) {
  try {
    std::shared_ptr<TFFmpeg> job;
    {
      std::lock_guard lock(FLock);
      job = FJobs.Share(index);
    }
    if (TDeliveryScope::Inside())
      TDeliveryScope::DeferRemoval(FLink, {job});
    else
      DestroyJobs({job});
  } catch (const std::exception& e) {
    FLastErrorText = MessageOf(e);
  }
}

void TCustomFFmpegComponent::ClearJobs(TThreadWait wait) {
  std::vector<std::shared_ptr<TFFmpeg>> jobs;
  {
    std::lock_guard lock(FLock);
    // Ending jobs must not start the ones being cleared.
    FPendingCount = 0;
    for (int i = 0; i < FJobs.Count(); ++i)
      if (FJobs.Find(i)) jobs.push_back(FJobs.Share(i));
    if (wait == TThreadWait::UpToOneSecond)
      for (const auto& ending : FEndingJobs)
        if (auto job = ending.lock()) jobs.push_back(std::move(job));
  }
  if (TDeliveryScope::Inside())
    TDeliveryScope::DeferRemoval(FLink, std::move(jobs));
  else
    DestroyJobs(jobs, nullptr, wait);
  FLastErrorText.clear();
  FWorkerCount = 0;
}

int TCustomFFmpegComponent::JobCount() {
  std::lock_guard lock(FLock);
  return FJobs.Count();
}

bool TCustomFFmpegComponent::JobsEnding() {
  std::lock_guard lock(FLock);
  auto ended = [](const std::weak_ptr<TFFmpeg>& ending) {
    const auto job = ending.lock();
    return !job || job->FThread.load() == nullptr;
  };
  FEndingJobs.erase(std::remove_if(FEndingJobs.begin(), FEndingJobs.end(), ended), FEndingJobs.end());
  if (!FEndingJobs.empty()) return true;
  for (int i = 0; i < FJobs.Count(); ++i)
    if (const TFFmpeg* job = FJobs.Find(i); job && job->FThread.load() != nullptr && job->FStopRequested) return true;
  return false;
}

void TCustomFFmpegComponent::DestroyJobs(const std::vector<std::shared_ptr<TFFmpeg>>& jobs,
                                         const TCustomFFmpeg* delivering, TThreadWait wait) {
  for (const auto& job : jobs) job->RequestStop();
  // Outside the lock: an ending job reports its termination, which needs the lock.
  for (int round = 0; wait == TThreadWait::UpToOneSecond && round < 10; ++round) {
    bool threadsLeft = false;
    for (const auto& job : jobs)
      threadsLeft = threadsLeft || (job.get() != delivering && job->FThread.load() != nullptr);
    if (!threadsLeft) break;
    std::this_thread::sleep_for(kTimerInterval);
  }
  std::lock_guard lock(FLock);
  for (const auto& job : jobs) {
    if (job->FThread.load() != nullptr) FEndingJobs.push_back(job);
    const int index = job->FIndex;
    if (index < 0) continue;
    FJobs.Extract(index);
    // The run's schedule counts positions in the list: keep it on the renumbered list.
    if (index < FNextJobIndex)
      --FNextJobIndex;
    else if (FPendingCount > 0)
      --FPendingCount;
  }
  FJobs.ForgetEmptyPositions();
}

// ---- Properties ------------------------------------------------------------------------------------

void TCustomFFmpegComponent::SetLogLevel(TLogLevel level) {
  FLogLevel = level;
  if (MediaLibrariesBound()) SetMediaLogLevel(level - 1);
}

void TCustomFFmpegComponent::SetProgressInterval(int milliseconds) {
  FProgressInterval = milliseconds <= 100 ? 100 : milliseconds;
}

// ---- Events from the jobs -----------------------------------------------------------------------------

void TCustomFFmpegComponent::ConnectEvents(TFFmpeg& job) {
  // The callbacks hold the link, not the component: a thread that outlives the component finds no owner.
  const std::shared_ptr<TComponentLink> link = FLink;
  job.FLogCallback = [link](TCustomFFmpeg& engine, int level, const std::string& text) {
    TDeliveryScope delivery(&engine);
    std::lock_guard lock(link->Lock);
    if (link->Owner) link->Owner->DoLog(AsJob(engine), level, text);
  };
  job.FProgressCallback = [link](TCustomFFmpeg& engine, int frameNumber, int fps, int currentDuration,
                                 float quality, float bitRate, int64_t currentSize, int totalOutputDuration) {
    TDeliveryScope delivery(&engine);
    std::lock_guard lock(link->Lock);
    if (link->Owner && AsJob(engine))
      link->Owner->DoProgress(*AsJob(engine), frameNumber, fps, currentDuration, quality, bitRate, currentSize,
                              totalOutputDuration);
  };
  job.FTerminateCallback = [link](TCustomFFmpeg& engine) {
    TDeliveryScope delivery(&engine);
    std::lock_guard lock(link->Lock);
    if (link->Owner) link->Owner->DoTerminate(AsJob(engine));
  };
}

void TCustomFFmpegComponent::ConnectHook(TFFmpeg& job, const TOutputOptions& record) {
  const std::shared_ptr<TComponentLink> link = FLink;
  if (record.CustomHook) {
    job.FCustomHookCallback = [link](TCustomFFmpeg& engine, THookBitmap& bitmap, int frameNumber, int64_t pts,
                                     bool& update, bool& stopHook) {
      std::shared_lock gate(link->HookGate);
      if (link->Owner && AsJob(engine))
        link->Owner->DoCustomHook(*AsJob(engine), bitmap, frameNumber, pts, update, stopHook);
    };
  } else if (record.BeforeHook) {
    job.FBeforeHookCallback = [link](TCustomFFmpeg& engine, int64_t pts, THookAction& action) {
      std::shared_lock gate(link->HookGate);
      if (link->Owner && AsJob(engine)) link->Owner->DoBeforeHook(*AsJob(engine), pts, action);
    };
  } else {
    job.FHookRanges = ParseHookRanges(record.HookRanges);
    job.FHookRangeIndex = 0;
    job.FHookRangeCount = static_cast<int>(job.FHookRanges.size());
  }
}

void TCustomFFmpegComponent::DoBeforeHook(TFFmpeg& job, int64_t pts, THookAction& action) {
  if (OnBeforeHook) OnBeforeHook(job.FIndex, pts, action);
}

void TCustomFFmpegComponent::DoCustomHook(TFFmpeg& job, THookBitmap& bitmap, int frameNumber, int64_t pts,
                                          bool& update, bool& stopHook) {
  if (OnCustomHook) OnCustomHook(job.FIndex, bitmap, frameNumber, pts, update, stopHook);
}

void TCustomFFmpegComponent::DoLog(TFFmpeg* job, int level, const std::string& text) {
  std::lock_guard lock(FLock);
  if (job && job->FIndex < 0) return;
  if (OnLog) OnLog(job ? job->FIndex : -1, LogLevelOfEngineLevel(level), text);
}

void TCustomFFmpegComponent::DeliverLibraryLog(const std::shared_ptr<TComponentLink>& link, unsigned long threadId,
                                               int level, const std::string& line) {
  TDeliveryScope delivery(nullptr);
  std::lock_guard lock(link->Lock);
  if (link->Owner) link->Owner->DoLibraryLog(threadId, level, line);
}

void TCustomFFmpegComponent::DoLibraryLog(unsigned long threadId, int level, const std::string& line) {
  std::lock_guard lock(FLock);
  DoLog(FJobs.FindByThreadID(threadId), level, line);
}

void TCustomFFmpegComponent::DoProgress(TFFmpeg& job, int frameNumber, int fps, int currentDuration, float quality,
                                        float bitRate, int64_t currentSize, int totalOutputDuration) {
  std::lock_guard lock(FLock);
  if (job.FIndex < 0) return;
  if (OnProgress)
    OnProgress(job.FIndex, frameNumber, fps, currentDuration, quality, bitRate, currentSize, totalOutputDuration);
}

void TCustomFFmpegComponent::DoTerminate(TFFmpeg* job) {
  std::lock_guard lock(FLock);
  if (!job) {
    AllDone();
    return;
  }
  if (job->FIndex < 0) return;
  job->FEndReported = true;
  try {
    if (OnTerminate) OnTerminate(job->FIndex, job->FFinished, job->FHasException, job->FExceptionMessage);
  } catch (...) {
    // The chain of jobs goes on whatever the handler does.
  }
  // The thread is gone: its id may be given to another thread later.
  job->FThreadID = 0;
  ++FCompletedCount;
  if (FPendingCount > 0) {
    StartNextJob();
    return;
  }
  for (int i = 0; i < FJobs.Count(); ++i)
    if (const TFFmpeg* other = FJobs.Find(i); other && other->EndAwaited()) return;
  AllDone();
}

void TCustomFFmpegComponent::AllDone() {
  try {
    if (OnTerminate) OnTerminate(-1, true, false, "");
  } catch (...) {
  }
  ClearEngineLogBuffers();
}

// ---- Scheduling ------------------------------------------------------------------------------------

void TCustomFFmpegComponent::StartNextJob() {
  if (FPendingCount <= 0) return;
  --FPendingCount;
  // Counted before the job runs: a job that ends at once starts the next one from inside RunJob.
  const int index = FNextJobIndex++;
  if (FWorkerCount <= 0 && FDispatcher) {
    // A one-shot timer on the host's main thread.
    FDispatcher->Post(kTimerInterval, [link = FLink, index] {
      TCustomFFmpegComponent* owner;
      {
        std::lock_guard lock(link->Lock);
        owner = link->Owner;
      }
      if (owner) owner->RunJob(index, false);
    });
  } else if (FWorkerCount <= 0) {
    FJobsToRunHere.push_back(index);
  } else {
    RunJob(index, true);
  }
}

// The jobs run outside the lock: codec threads and encoder threads that log a library line while a
// job runs need the lock, and the job waits for them (run under the lock, they would wait forever).
// The next job, queued by the one that ends, runs when it has returned. A conversion started from
// inside a job's event leaves its jobs to the loop that runs that job.
void TCustomFFmpegComponent::RunQueuedJobsHere() {
  for (;;) {
    int index;
    {
      std::lock_guard lock(FLock);
      if (FRunningJobHere || FJobsToRunHere.empty()) return;
      index = FJobsToRunHere.front();
      FJobsToRunHere.pop_front();
      FRunningJobHere = true;
    }
    try {
      RunJob(index, false);
    } catch (...) {
      std::lock_guard lock(FLock);
      FRunningJobHere = false;
      throw;
    }
    std::lock_guard lock(FLock);
    FRunningJobHere = false;
  }
}

void TCustomFFmpegComponent::RunJob(int index, bool threaded) {
  std::shared_ptr<TFFmpeg> job;
  {
    std::lock_guard lock(FLock);
    if (!FJobs.Find(index)) return;
    job = FJobs.Share(index);
    // A job stopped before it started has its termination reported by its own thread.
    if (job->FTerminationQueued || job->FRunning || job->FTerminated) return;
    job->FProgressInterval = int64_t{FProgressInterval} * 1000;
    ApplyLogLevel(*job, FLogLevel - 1);
    if (threaded) {
      TFFmpegThread* thread = job->BeginTranscode(true, FThreadPriority);
      job->FThreadID = thread ? thread->ThreadID() : 0;
      if (thread) thread->Start();
      return;
    }
    job->FThreadID = CurrentThreadId();
  }
  // The whole run happens here, on this thread, outside the lock.
  job->BeginTranscode(false, FThreadPriority);
}
