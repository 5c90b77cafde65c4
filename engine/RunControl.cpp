// Stop and pause of a running job. A pause is cooperative: the run blocks at its next pause point
// until it is resumed or asked to stop.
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
