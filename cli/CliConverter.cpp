#include "CliConverter.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>

#include "FileRowTexts.h"

namespace {
volatile std::sig_atomic_t StopRequested = 0;
}

void TCliConverter::RequestStop() { StopRequested = 1; }

TCliConverter::TCliConverter(ZUVerivERO& component, const TWindowModel& model, TCliReport& report)
    : FComponent(component), FModel(model), FReport(report), FBuilder(component, model) {
  FComponent.OnProgress = [this](int, int frameNumber, int, int currentDuration, float, float, int64_t currentSize,
                                 int totalOutputDuration) {
    OnProgress(frameNumber, currentDuration, currentSize, totalOutputDuration);
  };
  FComponent.OnTerminate = [this](int index, bool finished, bool exception, const std::string& message) {
    OnTerminate(index, finished, exception, message);
  };
}

TCliConverter::~TCliConverter() {
  FComponent.OnProgress = nullptr;
  FComponent.OnTerminate = nullptr;
  FComponent.StopAll();
  FComponent.ClearJobs();
}

void TCliConverter::OnProgress(int frameNumber, int currentDuration, int64_t currentSize, int totalOutputDuration) {
  TFileReport report;
  {
    const std::lock_guard guard(FLock);
    FCurrent.Percentage = ProgressPercentage(currentDuration, totalOutputDuration);
    FCurrent.Frame = frameNumber;
    FCurrent.Size = currentSize;
    report = FCurrent;
  }
  FReport.Progress(report);
}

void TCliConverter::OnTerminate(int index, bool finished, bool exception, const std::string& message) {
  const std::lock_guard guard(FLock);
  if (index >= 0) {
    FJobEnded = true;
    FFinished = finished;
    FException = exception;
    FMessage = message;
  } else {
    FAllDone = true;
  }
  FChanged.notify_all();
}

TFileRow TCliConverter::ProbedRow(const std::string& file) {
  TFileRow row{file, ""};
  TAVProbe& probe = FComponent.Probe();
  if (!probe.LoadFile(file)) return row;
  row.VideoSize = VideoSizeText(probe);
  row.DisplayAspect = ProbedDisplayAspect(probe);
  probe.CloseFile();
  return row;
}

TFileReport TCliConverter::Convert(const std::string& file, int number, int count) {
  TFileReport report;
  report.Number = number;
  report.Count = count;
  report.File = file;
  FComponent.ClearJobs();
  const TFileRow row = ProbedRow(file);
  int index = -1;
  TBuildOutcome outcome;
  try {
    outcome = FBuilder.BuildJob(row, index, report.Output);
  } catch (const std::exception& error) {
    report.State = "Fail";
    report.Message = error.what();
    return report;
  }
  if (outcome != TBuildOutcome::Built) {
    report.State = "Fail";
    report.Message = FComponent.LastErrorText();
    return report;
  }
  if (StopRequested) {
    report.State = "Abort";
    return report;
  }

  {
    const std::lock_guard guard(FLock);
    FCurrent = report;
    FCurrent.State = "Converting";
    FJobEnded = FAllDone = FFinished = FException = false;
    FMessage.clear();
  }
  bool stopSent = false;
  try {
    FComponent.StartConversion(1);
  } catch (const std::exception& error) {
    FComponent.StopAll();
    report.State = "Fail";
    report.Message = error.what();
    return report;
  }
  std::unique_lock lock(FLock);
  while (!FAllDone) {
    FChanged.wait_for(lock, std::chrono::milliseconds(100));
    if (StopRequested && !stopSent && !FAllDone) {
      // The engine's events take the component's lock first: never hold ours while calling in.
      lock.unlock();
      FComponent.StopAll();
      stopSent = true;
      lock.lock();
    }
  }
  report = FCurrent;
  if (!FJobEnded || FException) {
    report.State = "Fail";
    report.Message = FJobEnded ? FMessage : "the conversion ended without a result";
  } else if (stopSent || StopRequested || !FFinished) {
    report.State = "Abort";
  } else {
    report.State = "Done";
    report.Percentage = 100;  // the last progress report comes just before the trailer
    report.Message = FBuilder.Notes;  // a copied stream that was encoded instead
  }
  lock.unlock();
  std::error_code error;
  // A conversion that ended without output (nothing converted, or a failure) has none left.
  const auto size = std::filesystem::file_size(report.Output, error);
  report.Size = error ? 0 : static_cast<int64_t>(size);
  return report;
}

std::vector<TFileReport> TCliConverter::Run(const std::vector<std::string>& files,
                                           const std::string& outputOptions) {
  FBuilder.OverridingOutputOptions = outputOptions;
  FBuilder.StartRun(files);
  std::vector<TFileReport> reports;
  const int count = static_cast<int>(files.size());
  for (int i = 0; i < count && !StopRequested; ++i) {
    reports.push_back(Convert(files[i], i + 1, count));
    FReport.End(reports.back());
  }
  FComponent.ClearJobs();
  return reports;
}
