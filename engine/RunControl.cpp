// Stop and pause of a running job. A pause is cooperative: the run blocks at its next pause point
// until it is resumed or asked to stop.
#include <algorithm>

#include "FFmpeg.h"

void TCustomFFmpeg::RequestStop() {
  FStopRequested = true;
  SetPaused(false);
}

void TCustomFFmpeg::SetPaused(bool paused) {
  {
    std::lock_guard lock(FPauseMutex);
    FPaused = paused;
  }
  FPauseChanged.notify_all();
}

void TCustomFFmpeg::WaitWhilePaused() {
  if (!FPaused) return;
  std::unique_lock lock(FPauseMutex);
  FPauseChanged.wait(lock, [this] { return !FPaused || FStopRequested; });
}

void TCustomFFmpeg::WaitWhilePaused(const std::atomic<bool>& abandoned) {
  if (!FPaused) return;
  std::unique_lock lock(FPauseMutex);
  FPauseChanged.wait(lock, [&] { return !FPaused || FStopRequested || abandoned; });
}

void TCustomFFmpeg::WakePausedThreads() {
  // Taking the lock orders the caller's flag before a waiter's check of it.
  { std::lock_guard lock(FPauseMutex); }
  FPauseChanged.notify_all();
}

void TCustomFFmpeg::AddHelperThread(unsigned long threadId) {
  std::lock_guard lock(FHelperThreadsMutex);
  FHelperThreadIDs.push_back(threadId);
}

void TCustomFFmpeg::RemoveHelperThread(unsigned long threadId) {
  std::lock_guard lock(FHelperThreadsMutex);
  std::erase(FHelperThreadIDs, threadId);
}

bool TCustomFFmpeg::IsHelperThread(unsigned long threadId) const {
  std::lock_guard lock(FHelperThreadsMutex);
  return std::find(FHelperThreadIDs.begin(), FHelperThreadIDs.end(), threadId) != FHelperThreadIDs.end();
}
