// The command-line converter's queue: converts files through the engine component and the job
// builder, as the window's conversion queue does, one after another or several at once, and reports
// each file.
#pragma once

#include <condition_variable>
#include <map>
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

  // Converts the files in order and returns the end report of each file it started, in the files'
  // order. `outputOptions` (name=value lines) are applied to every output after the profile's
  // settings. `jobs` files convert at once (TJobSlots: 0 = Auto); the outputs of all files are
  // named before the first starts. After a stop request the running files end "Abort" and no
  // further file starts.
  std::vector<TFileReport> Run(const std::vector<std::string>& files, const std::string& outputOptions,
                               int jobs = 1);

  // Asks the queue to stop; safe to call from a signal handler.
  static void RequestStop();
  // The most files that ran at once in the last Run.
  int MostAtOnce() const { return FMostAtOnce; }

 private:
  // A file whose job was started, by its job index.
  struct TRunningFile {
    TFileReport Report;
    std::string Notes;  // what the job does otherwise than asked
    bool Ended = false;
    bool Finished = false;
    bool Exception = false;
    std::string Message;
  };

  // Builds and starts the job of a file. Returns false with the file's final report when it could
  // not start.
  bool Start(const std::string& file, int number, int count, TFileReport& failed);
  // The final report of a file whose job has ended.
  TFileReport Ended(const TRunningFile& file) const;
  // The file's row as the window's list would show it: its "Video Size" column ("WxH", " " without
  // video, "" when the file cannot be read) and the display aspect of its video.
  TFileRow ProbedRow(const std::string& file);
  void OnProgress(int index, int frameNumber, int currentDuration, int64_t currentSize, int totalOutputDuration);
  void OnTerminate(int index, bool finished, bool exception, const std::string& message);

  ZUVerivERO& FComponent;
  const TWindowModel& FModel;
  TCliReport& FReport;
  TJobBuilder FBuilder;
  int FMostAtOnce = 0;

  // Shared with the engine's worker threads. The engine's events take the component's lock first:
  // never call into the component while holding this one.
  std::mutex FLock;
  std::condition_variable FChanged;
  std::map<int, TRunningFile> FRunning;  // by job index
};
