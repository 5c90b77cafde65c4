/*
 * Implements the sync rules declared in the header. VideoFramesToEmit decides from VideoSyncOn
 * whether the output keeps its own position in syncOpts, and moves syncOpts itself whenever the
 * output follows the input. The cut helpers turn microseconds into picture or sample counts.
 * AudioSyncAction keeps no state: it maps one lag to one action for a chunk.
 */
#include "OutputSync.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

bool VideoSyncOn(int syncMethod, double timeBase) { return syncMethod > 0 || (syncMethod != 0 && timeBase > 0.001); }

int64_t PicturesBeforeCut(int64_t recordingTime, double timeBase) {
  // The 1e-6 stops a quotient that lands a rounding error above a whole number from counting one
  // extra picture; 10 s at 0.04 gives 250.
  return static_cast<int64_t>(std::ceil(recordingTime / 1e6 / timeBase - 1e-6));
}

int64_t SamplesBeforeCut(int64_t recordingTime, int rate) { return std::llround(recordingTime / 1e6 * rate); }

int VideoFramesToEmit(int syncMethod, double timeBase, double syncIpts, int64_t& syncOpts) {
  // Round to nearest with halves to even (the default rounding mode).
  const auto roundEven = [](double value) { return static_cast<int64_t>(std::nearbyint(value)); };
  if (!VideoSyncOn(syncMethod, timeBase)) {
    syncOpts = roundEven(syncIpts / timeBase);
    return 1;
  }
  const double vdelta = syncIpts / timeBase - static_cast<double>(syncOpts);
  if (vdelta < -1.1) return 0;
  if (syncMethod == 2) {
    syncOpts = roundEven(syncIpts / timeBase);
    return 1;
  }
  // A lag of 3.4 pictures emits 3; the cap keeps the int cast in range.
  if (vdelta > 1.1) return static_cast<int>(std::min<int64_t>(roundEven(vdelta), 1 << 30));
  return 1;
}

TAudioSyncAction AudioSyncAction(double delta, int syncMethod, bool isStart, double driftThreshold, int encoderRate,
                                 int decoderRate, int decoderChannels, int chunkSize) {
  TAudioSyncAction action;
  if (std::fabs(delta) <= 50) return action;
  const int frameBytes = 2 * decoderChannels;
  if (isStart || std::fabs(delta) > driftThreshold * encoderRate) {
    // The lag is scaled to decoder frames: 4410 at 44100 Hz into 48000 Hz gives 4800 frames, which
    // is 19200 bytes in stereo.
    const double idelta = std::trunc(delta * decoderRate / encoderRate);
    const double byteDelta = idelta * frameBytes;
    if (byteDelta < 0) {
      action.Kind = TAudioSyncAction::Trim;
      action.Bytes = static_cast<int>(std::min<double>(-byteDelta, chunkSize));
      // A trim that swallows the whole chunk leaves it unplaced, so the next chunk is checked
      // again.
      action.Placed = action.Bytes < chunkSize;
      return action;
    }
    action.Kind = TAudioSyncAction::Insert;
    if (byteDelta + chunkSize <= kMaxPaddedChunk) {
      action.Bytes = static_cast<int>(byteDelta);
      action.Placed = true;
    } else {
      // Capped, in whole sample frames so the channels stay in step; the next chunk is placed again.
      const int room = std::max(0, kMaxPaddedChunk - chunkSize);
      action.Bytes = room - room % frameBytes;
    }
    return action;
  }
  if (syncMethod > 1) {
    action.Kind = TAudioSyncAction::Compensate;
    // The nudge is bounded by the async value: a lag of 300 with async 100 compensates 100.
    action.Compensation = static_cast<int>(std::clamp<double>(std::trunc(delta), -syncMethod, syncMethod));
  }
  return action;
}
