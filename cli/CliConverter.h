// The command-line converter's queue: converts files one after another through the engine
// component and the job builder, as the window's conversion queue does, and reports each file.
#pragma once

#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "CliReport.h"
#include "FFmpegComponent.h"
#include "JobBuilder.h"

class TCliConverter {
 public:
  TCliConverter(ZUVerivERO& component, const TWindowModel& model, TCliReport& report);
  ~TCliConverter();

  // Converts the files in order and returns the end report of each file it started. `outputOptions`
  // (name=value lines) are applied to every output after the profile's settings. After a stop
  // request the running file ends "Abort" and no further file starts.
  std::vector<TFileReport> Run(const std::vector<std::string>& files, const std::string& outputOptions);

  // Asks the queue to stop; safe to call from a signal handler.
  static void RequestStop();

 private:
  // Converts one file and returns its final report.
  TFileReport Convert(const std::string& file, int number, int count);
  // The file's row as the window's list would show it: its "Video Size" column ("WxH", " " without
  // video, "" when the file cannot be read) and the display aspect of its video.
  TFileRow ProbedRow(const std::string& file);
  void OnProgress(int frameNumber, int currentDuration, int64_t currentSize, int totalOutputDuration);
  void OnTerminate(int index, bool finished, bool exception, const std::string& message);

  ZUVerivERO& FComponent;
  const TWindowModel& FModel;
  TCliReport& FReport;
  TJobBuilder FBuilder;

  // Shared with the engine's worker thread.
  std::mutex FLock;
  std::condition_variable FChanged;
  TFileReport FCurrent;
  bool FJobEnded = false;
  bool FAllDone = false;
  bool FFinished = false;
  bool FException = false;
  std::string FMessage;
};
