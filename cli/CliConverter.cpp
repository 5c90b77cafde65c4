/*
 * Runs the command-line queue. Run names every output, then on the calling thread starts files
 * while TJobSlots allows and waits on FChanged between steps. The engine's threads call OnProgress
 * and OnTerminate, which update FRunning under FLock. Ended turns each finished entry into its
 * final report, which goes to the TCliReport before the job is released. Start returns the report
 * of any file that fails before running. The signal handler only sets StopRequested, which Run
 * turns into a single StopAll, and which keeps further files from starting.
 */
#include "CliConverter.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>

#include "FileRowTexts.h"
#include "JobSlots.h"

namespace {
// This is the type a signal handler may write. The flag is never cleared, so a stop also holds for
// any later Run in the process.
volatile std::sig_atomic_t StopRequested = 0;
}

void TCliConverter::RequestStop() { StopRequested = 1; }

TCliConverter::TCliConverter(ZUVerivERO& component, const TWindowModel& model, TCliReport& report)
    : FComponent(component), FModel(model), FReport(report), FBuilder(component, model) {
  // These lambdas capture this. The destructor replaces them before the converter goes away.
  FComponent.OnProgress = [this](int index, int frameNumber, int, int currentDuration, float, float,
                                 int64_t currentSize, int totalOutputDuration) {
    OnProgress(index, frameNumber, currentDuration, currentSize, totalOutputDuration);
  };
  FComponent.OnTerminate = [this](int index, bool finished, bool exception, const std::string& message) {
    OnTerminate(index, finished, exception, message);
  };
}

TCliConverter::~TCliConverter() {
  // The events are cleared before StopAll, so stopping jobs cannot call back into a converter
  // being destroyed.
  FComponent.SetEvent(&TCustomFFmpegComponent::OnProgress, TProgressEvent{});
  FComponent.SetEvent(&TCustomFFmpegComponent::OnTerminate, TTerminateEvent{});
  FComponent.StopAll();
  FComponent.ClearJobs();
}

void TCliConverter::OnProgress(int index, int frameNumber, int currentDuration, int64_t currentSize,
                               int totalOutputDuration) {
  TFileReport report;
  {
    const std::lock_guard guard(FLock);
    const auto found = FRunning.find(index);
    if (found == FRunning.end()) return;
    TFileReport& current = found->second.Report;
    current.Percentage = ProgressPercentage(currentDuration, totalOutputDuration);
    current.Frame = frameNumber;
    current.Size = currentSize;
    // The report is copied under the lock and sent after it is released, so the reporter never
    // runs while FLock is held.
    report = current;
  }
  FReport.Progress(report);
}

void TCliConverter::OnTerminate(int index, bool finished, bool exception, const std::string& message) {
  const std::lock_guard guard(FLock);
  const auto found = FRunning.find(index);
  if (found == FRunning.end()) return;  // the all-done call, or a job of no file
  TRunningFile& file = found->second;
  file.Ended = true;
  file.Finished = finished;
  file.Exception = exception;
  file.Message = message;
  // This wakes Run at once instead of after its 100 ms wait.
  FChanged.notify_all();
}

TFileRow TCliConverter::ProbedRow(const std::string& file) {
  TFileRow row{file, ""};
  TAVProbe& probe = FComponent.Probe();
  // A file the probe cannot load keeps its empty video size.
  if (!probe.LoadFile(file)) return row;
  row.VideoSize = VideoSizeText(probe);
  row.DisplayAspect = ProbedDisplayAspect(probe);
  probe.CloseFile();
  return row;
}

bool TCliConverter::Start(const std::string& file, int number, int count, TFileReport& failed) {
  // The same report is the running file's starting report when the job does start.
  failed = TFileReport{};
  failed.Number = number;
  failed.Count = count;
  failed.File = file;
  const TFileRow row = ProbedRow(file);
  int index = -1;
  TBuildOutcome outcome;
  try {
    outcome = FBuilder.BuildJob(row, index, failed.Output);
  } catch (const std::exception& error) {
    failed.State = "Fail";
    failed.Message = error.what();
    // BuildJob may already have added a job before it threw. Releasing it keeps no stray job.
    if (index >= 0) FComponent.ReleaseJob(index);
    return false;
  }
  if (outcome != TBuildOutcome::Built) {
    failed.State = "Fail";
    failed.Message = FComponent.LastErrorText();
    return false;
  }
  // A stop that came in while the job was being built releases the job without starting it.
  if (StopRequested) {
    FComponent.ReleaseJob(index);
    failed.State = "Abort";
    return false;
  }
  {
    const std::lock_guard guard(FLock);
    // The entry exists before StartJob, so progress and end events from the new job find it.
    TRunningFile& running = FRunning[index];
    running.Report = failed;
    running.Report.State = "Converting";
    running.Notes = FBuilder.Notes;
  }
  // A job that cannot run reports its end from inside StartJob.
  if (!FComponent.StartJob(index)) {
    const std::lock_guard guard(FLock);
    // The entry is erased because OnTerminate may already have marked it Ended. Run would
    // otherwise report this file a second time besides the failed report returned here.
    FRunning.erase(index);
    failed.State = "Fail";
    failed.Message = FComponent.LastErrorText();
    FComponent.ReleaseJob(index);
    return false;
  }
  return true;
}

TFileReport TCliConverter::Ended(const TRunningFile& file) const {
  TFileReport report = file.Report;
  // An exception outranks a stop, and a stop outranks a finished job.
  if (file.Exception) {
    report.State = "Fail";
    report.Message = file.Message;
  } else if (StopRequested || !file.Finished) {
    report.State = "Abort";
  } else {
    report.State = "Done";
    report.Percentage = 100;  // the last progress report comes just before the trailer
    report.Message = file.Notes;  // a copied stream that was encoded instead
  }
  std::error_code error;
  // A conversion that ended without output (nothing converted, or a failure) has none left.
  const auto size = std::filesystem::file_size(report.Output, error);
  // When the output is missing, the size is 0.
  report.Size = error ? 0 : static_cast<int64_t>(size);
  return report;
}

std::vector<TFileReport> TCliConverter::Run(const std::vector<std::string>& files, const std::string& outputOptions,
                                           int jobs) {
  FBuilder.OverridingOutputOptions = outputOptions;
  FBuilder.StartRun(files);
  // Every output is named before any file starts: files converting at once never share a name.
  for (const std::string& file : files) FBuilder.NameOutput(file);
  // Jobs left from an earlier run are cleared so their indices do not linger.
  FComponent.ClearJobs();
  TJobSlots slots(jobs);
  FMostAtOnce = 0;

  std::vector<TFileReport> reports;
  const int count = static_cast<int>(files.size());
  int next = 0;
  bool stopSent = false;
  // FLock is held through the loop, except around calls into the component and the reporter, as
  // the header's lock rule requires.
  std::unique_lock lock(FLock);
  for (;;) {
    // Files that ended are reported and their jobs let go, so a long run keeps none of them.
    std::vector<int> ended;
    for (const auto& [index, file] : FRunning)
      if (file.Ended) ended.push_back(index);
    for (const int index : ended) {
      // The report is built before the entry is erased, because Ended reads it.
      reports.push_back(Ended(FRunning[index]));
      FRunning.erase(index);
      lock.unlock();
      FReport.End(reports.back());
      FComponent.ReleaseJob(index);
      lock.lock();
    }
    const int running = static_cast<int>(FRunning.size());
    // StopAll is sent once. The loop then goes round again to collect the ends it causes.
    if (StopRequested && !stopSent && running > 0) {
      lock.unlock();
      FComponent.StopAll();
      stopSent = true;
      lock.lock();
      continue;
    }
    if (!StopRequested && next < count && slots.MayStart(running)) {
      // Start runs without the lock because it calls into the component and takes FLock itself.
      lock.unlock();
      TFileReport failed;
      if (!Start(files[next], next + 1, count, failed)) {
        reports.push_back(failed);
        FReport.End(failed);
      }
      ++next;
      FMostAtOnce = std::max(FMostAtOnce, FComponent.RunningJobs());
      lock.lock();
      continue;
    }
    // After a stop, files that were never started get no report.
    if (running == 0 && (next >= count || StopRequested)) break;
    // The timeout lets the loop notice StopRequested, which the signal handler sets without
    // notifying.
    FChanged.wait_for(lock, std::chrono::milliseconds(100));
  }
  lock.unlock();
  FComponent.ClearJobs();
  std::stable_sort(reports.begin(), reports.end(),
                   [](const TFileReport& a, const TFileReport& b) { return a.Number < b.Number; });
  return reports;
}
