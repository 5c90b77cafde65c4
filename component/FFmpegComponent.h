// The engine component: the one object through which an application converts files. It takes jobs (an
// input file with its input-options record, an output file with its output-options record), runs them
// on worker threads or, without workers, one after another from the host's main-thread dispatcher,
// and reports progress, log lines and termination through its events. No operation raises except
// SetOutputFile with an invalid job index; failures leave their text in LastErrorText.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "AVProbe.h"
#include "ComponentLink.h"
#include "Dispatcher.h"
#include "FFmpeg.h"
#include "FFmpegList.h"

enum TLogLevel { llQuiet, llError, llInfo, llDebug, llAll };

// Whether removing jobs waits for the threads of jobs that are still ending.
enum class TThreadWait {
  UpToOneSecond,  // as the jobs' destruction does: about a second at most
  None,           // never: an ending job is released by its own thread (see JobsEnding)
};

// The events run on the thread that raised them: a job's worker thread, a termination thread, or the
// dispatcher's thread for jobs without workers. Assign them directly before a conversion starts; while
// jobs may run or end, change them only through SetEvent.
using TBeforeHookEvent = std::function<void(int AIndex, int64_t APTS, THookAction& AHookAction)>;
using TCustomHookEvent = std::function<void(int AIndex, THookBitmap& ABitmap, int AFrameNumber, int64_t APTS,
                                            bool& AUpdate, bool& AStopHook)>;
using TLogEvent = std::function<void(int AIndex, TLogLevel ALogLevel, const std::string& AMsg)>;
using TProgressEvent =
    std::function<void(int AIndex, int AFrameNumber, int AFPS, int ACurrentDuration, float AQuality, float ABitRate,
                       int64_t ACurrentSize, int ATotalOutputDuration)>;
using TTerminateEvent = std::function<void(int AIndex, bool AFinished, bool AException, const std::string& AMessage)>;

// An engine level (-1..3, and beyond) as the event's log level.
TLogLevel LogLevelOfEngineLevel(int level);

class TCustomFFmpegComponent {
 public:
  TCustomFFmpegComponent();
  virtual ~TCustomFFmpegComponent();
  TCustomFFmpegComponent(const TCustomFFmpegComponent&) = delete;
  TCustomFFmpegComponent& operator=(const TCustomFFmpegComponent&) = delete;

  // Binds the media libraries (once per process) and installs the engine log receiver.
  bool BindMediaLibraries(const std::string& folder, bool versionedNames);
  // Creates a job for the input file; returns its index, or -1. With a record whose FileName is
  // empty, the record receives fileName.
  int AddInputFile(const std::string& fileName, TInputOptions* options = nullptr);
  // Gives job index its output file. An invalid index raises std::out_of_range. `overridingOptions`
  // (one name=value pair per line) are applied after the record, so they win over its fields.
  bool SetOutputFile(int index, const std::string& fileName, TOutputOptions* options = nullptr,
                     const std::string& overridingOptions = "");
  // Runs the jobs: up to workerCount at once on worker threads; with 0 or less, one at a time on the
  // dispatcher's thread.
  void StartConversion(int workerCount);
  // Every job: asks the running ones to stop and ends the others through termination threads (each
  // still reports its one termination); no further job of StartConversion's schedule starts.
  void StopAll();
  // Holds / lets go on every running job's worker thread; jobs running on the calling thread cannot
  // be paused.
  void PauseAll();
  void ResumeAll();
  // Takes job index out of the list (a running one is asked to stop first, see ClearJobs) and
  // renumbers the later jobs.
  void RemoveJob(int index);

  // Several jobs at once. The host builds a job when a slot frees (AddInputFile, SetOutputFile) and
  // starts it with StartJob while other jobs run. A job's events carry its index, which stays the
  // same while the job is listed as long as only ReleaseJob takes jobs out (RemoveJob and ClearJobs
  // renumber). Each job's events come in its own order from its own thread; events of different jobs
  // interleave. After a termination that leaves no job running or waiting to report its end, and no
  // job of StartConversion's schedule pending, OnTerminate follows with index -1 ("all done"): with
  // several jobs, whenever the last running one ends (the host may start more afterwards).
  //
  // Starts job index now on a worker thread of its own, whatever else runs. False, with the reason in
  // LastErrorText, for an invalid index or a job that has started or been stopped already. A job
  // that cannot run (no output file) reports its termination before this returns.
  bool StartJob(int index);
  // Asks job index alone to stop: a running job finishes its output and reports AFinished False; a
  // job that has not started reports its termination from a termination thread. No other job is
  // touched; an invalid index does nothing.
  void StopJob(int index);
  // Takes job index out of the list when it is not running (never started, or its termination has
  // been reported, also from inside that termination's event) and releases it. Its position stays
  // empty, so no other job is renumbered; JobCount still counts it and the next job added gets a new
  // index. When RemoveJob or ClearJobs leave no job listed, the empty positions go too and indexes
  // start at 0 again. False, with the reason in LastErrorText, for an invalid index or a job that
  // runs or waits to report its end.
  bool ReleaseJob(int index);
  // Jobs that run or wait to report their termination (0: the all-done event has come, or no job
  // was started).
  int RunningJobs();
  // What job `index` does otherwise than its options asked, one line each (a copied stream that its
  // output cannot hold, encoded instead); empty when nothing or for an invalid index.
  std::string JobNotes(int index);
  // Takes every job out of the list; their events are no longer delivered. With UpToOneSecond it
  // first waits about a second at most for the threads of running jobs, also of jobs cleared before
  // without waiting.
  void ClearJobs(TThreadWait wait = TThreadWait::UpToOneSecond);
  // Whether a job taken out of the list without waiting, or a stopped job still listed, has a thread
  // that has not ended yet (its output file may still be open).
  bool JobsEnding();
  const std::string& LastErrorText() const { return FLastErrorText; }
  // Positions in the job list, released ones included (see ReleaseJob).
  int JobCount();
  // The component's media probe, for file information.
  TAVProbe& Probe() { return FProbe; }

  // Properties.
  TLogLevel LogLevel() const { return FLogLevel; }
  void SetLogLevel(TLogLevel level);
  int ProgressInterval() const { return FProgressInterval; }  // milliseconds
  void SetProgressInterval(int milliseconds);                  // 100 at least
  TConvertPriority ThreadPriority() const { return FThreadPriority; }
  void SetThreadPriority(TConvertPriority priority) { FThreadPriority = priority; }
  // Codec threads of each job added afterwards; 0 = one per processor core.
  int CodecThreads() const { return FCodecThreads; }
  void SetCodecThreads(int count) { FCodecThreads = count < 0 ? 1 : count; }
  // Whether jobs encode on threads of their own (the engine's FPipeline: 1 yes, 0 no, -1 when more
  // than one CPU is available).
  int Pipeline() const { return FPipeline; }
  void SetPipeline(int mode) { FPipeline = mode < 0 ? -1 : mode > 0 ? 1 : 0; }
  // Where jobs without workers are started from; without one they run at once on the calling thread.
  void SetDispatcher(TDispatcher* dispatcher) { FDispatcher = dispatcher; }
  std::string About;  // free text, no behaviour

  TBeforeHookEvent OnBeforeHook;
  TCustomHookEvent OnCustomHook;
  TLogEvent OnLog;
  TProgressEvent OnProgress;
  TTerminateEvent OnTerminate;

  // Attaches (or, with an empty handler, detaches) an event while jobs may be running or ending: no
  // delivery sees a half-replaced handler, and none of the old handler runs after the call. Not from
  // inside a hook event.
  template <class TEvent>
  void SetEvent(TEvent TCustomFFmpegComponent::*event, TEvent handler) {
    std::unique_lock hooks(FLink->HookGate);
    std::lock_guard lock(FLock);
    std::swap(this->*event, handler);
  }

  // Delivers a whole library log line from the given thread to the component behind the link (the
  // engine log's delivery).
  static void DeliverLibraryLog(const std::shared_ptr<TComponentLink>& link, unsigned long threadId, int level,
                                const std::string& line);

 protected:
  // What the jobs' engines call back. A job that is no longer in the list delivers nothing.
  virtual void DoBeforeHook(TFFmpeg& job, int64_t pts, THookAction& action);
  virtual void DoCustomHook(TFFmpeg& job, THookBitmap& bitmap, int frameNumber, int64_t pts, bool& update,
                            bool& stopHook);
  virtual void DoLog(TFFmpeg* job, int level, const std::string& text);
  virtual void DoProgress(TFFmpeg& job, int frameNumber, int fps, int currentDuration, float quality, float bitRate,
                          int64_t currentSize, int totalOutputDuration);
  virtual void DoTerminate(TFFmpeg* job);

  // Stops every delivery to this component: waits for an event in progress, then no thread calls it
  // again. The most derived class calls it first in its destructor, before its part of the object
  // goes, since the threads call the virtual methods above.
  void Disconnect();

 private:
  // Marks a stretch in which the calling thread may raise events under the component's lock; jobs
  // that handlers remove meanwhile are released when the outermost stretch ends (see ClearJobs).
  class TDeliveryScope;
  void DoLibraryLog(unsigned long threadId, int level, const std::string& line);
  void ConnectEvents(TFFmpeg& job);
  void ConnectHook(TFFmpeg& job, const TOutputOptions& record);
  void StartNextJob();
  // Runs job index on a worker thread of its own, or on the calling thread.
  void RunJob(int index, bool threaded);
  // A start failed: every job that has not run ends as failed with the reason (each still reports
  // its one termination), so that no caller waits for jobs that will never run.
  void RefuseJobsNotStarted(const std::string& reason);
  // Without workers and without a dispatcher: runs the jobs StartNextJob queued, one after another,
  // on the calling thread and outside the lock.
  void RunQueuedJobsHere();
  void AllDone();
  // Asks the jobs to stop, waits about a second at most for their threads (unless told not to), then
  // takes them out of the list; a job whose thread still runs is released by that thread when it ends.
  // Not waited for: the job whose event the calling thread is delivering. From inside a delivery the
  // whole removal waits until the delivery has returned.
  void DestroyJobs(const std::vector<std::shared_ptr<TFFmpeg>>& jobs, const TCustomFFmpeg* delivering = nullptr,
                   TThreadWait wait = TThreadWait::UpToOneSecond);

  std::shared_ptr<TComponentLink> FLink;
  std::recursive_mutex& FLock;
  std::string FLastErrorText;
  int FNextJobIndex = -1;
  int FWorkerCount = 0;
  TLogLevel FLogLevel = llInfo;
  int FProgressInterval = 500;
  TConvertPriority FThreadPriority = tpNormal;
  int FCodecThreads = 1;
  int FPipeline = -1;
  TDispatcher* FDispatcher = nullptr;
  std::vector<std::weak_ptr<TFFmpeg>> FEndingJobs;  // out of the list, their threads still running
  std::deque<int> FJobsToRunHere;  // without workers and without a dispatcher
  bool FRunningJobHere = false;
  TAVProbe FProbe;
  TFFmpegList FJobs;
  int FCompletedCount = 0;
  int FPendingCount = 0;
};

class ZUVerivERO : public TCustomFFmpegComponent {
 public:
  ~ZUVerivERO() override { Disconnect(); }
  std::string Version() const { return "2.0b"; }
};
