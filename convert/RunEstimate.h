// The time left for a whole run of the queue: the media still to convert (the rest of the current file
// and the checked files after it) at the speed measured so far in this run, media seconds per wall
// second. No toolkit: the window feeds it and shows its text.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

class TRunEstimate {
 public:
  using TClock = std::chrono::steady_clock;

  // A run starts: nothing is measured yet.
  void StartRun(TClock::time_point now);
  // A progress report of the current file: its converted and total milliseconds (0 or less: not
  // known), and the milliseconds of the files queued after it (none: one of them is not known).
  void Progress(TClock::time_point now, int64_t currentMs, int64_t totalMs, std::optional<int64_t> queuedMs);
  // The current file ended: all of it counts towards the speed when it was converted whole, otherwise
  // what its last report said.
  void FileEnded(bool whole);
  // The run is over: no text any more.
  void Stop();

  // "Time left: 00:01:05", "Time left: unknown", or empty before the first measure and when idle.
  const std::string& Text() const { return FText; }

 private:
  bool FRunning = false;
  TClock::time_point FStart;
  int64_t FEndedFilesMs = 0;  // media converted by the files that ended in this run
  int64_t FCurrentMs = 0;     // media converted of the current file
  int64_t FCurrentTotalMs = 0;  // its length, 0 when not known
  std::string FText;
};
