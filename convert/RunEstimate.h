// The time left and the progress of a whole run of the queue: the media still to convert (the rest of
// the files being converted and the checked files after them) at the speed measured so far in this
// run, media seconds per wall second. Several files may be converted at once; each has a number of its
// own within the run. No toolkit: the window feeds it and shows its figures.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>

class TRunEstimate {
 public:
  using TClock = std::chrono::steady_clock;

  // A run starts: nothing is measured yet.
  void StartRun(TClock::time_point now);
  // A file starts converting: its length in milliseconds (0 or less: not known), which counts as still
  // to convert until its first report, and the milliseconds of the files queued after it now.
  void FileStarted(int64_t totalMs, std::optional<int64_t> queuedMs, int file = 0);
  // A progress report of a file being converted: its converted and total milliseconds (0 or less: not
  // known), and the milliseconds of the files queued after the files being converted (none: one of them
  // is not known).
  void Progress(TClock::time_point now, int64_t currentMs, int64_t totalMs, std::optional<int64_t> queuedMs,
                int file = 0);
  // A file ended: all of it counts towards the speed when it was converted whole, otherwise what its
  // last report said.
  void FileEnded(bool whole, int file = 0);
  // The run is over: no text any more.
  void Stop();

  // "Time left: 00:01:05", "Time left: unknown", or empty before the first measure and when idle.
  const std::string& Text() const { return FText; }
  // The media converted in this run over all the media of the run (the files that ended, those being
  // converted and those queued), 0 to 100; -1 while a length is not known or nothing is measured.
  int Percentage() const;

 private:
  struct TConverting {
    int64_t CurrentMs = 0;
    int64_t TotalMs = 0;  // 0 when not known
  };
  int64_t ConvertedMs() const;
  // The media still to convert; none when a length is not known.
  std::optional<int64_t> LeftMs() const;

  bool FRunning = false;
  TClock::time_point FStart;
  int64_t FEndedFilesMs = 0;  // media converted by the files that ended in this run
  std::map<int, TConverting> FConverting;
  std::optional<int64_t> FQueuedMs = 0;  // as the last report said
  std::string FText;
};
