// The arithmetic that keeps an output stream on the clock of its sync source: how many times a
// picture is emitted, and whether audio samples are trimmed, silence is inserted or the resampler
// is nudged. Pure functions, so the rules can be checked on their own.
#pragma once

#include <cstdint>

// Video. syncMethod is the "vsync" value (-1 automatic, 0 off, 1 on, 2 follow without repeating);
// timeBase the encoder time base in seconds; syncIpts the source time in seconds; syncOpts the
// output position in encoder time-base units, moved when the method says the output follows the
// input. Returns 0 to drop the picture, 1 to emit it, more to repeat it.
int VideoFramesToEmit(int syncMethod, double timeBase, double syncIpts, int64_t& syncOpts);
// Whether the output keeps its own position ("vsync" on, or automatic with a time base over 1 ms).
bool VideoSyncOn(int syncMethod, double timeBase);

// The cut at "t" (recordingTime, microseconds): how many pictures of an encoder time base of
// timeBase seconds start before it, and how many samples at `rate` lie before it. The outputs stop
// there, and the run stops reading once every encoded output has been given that many.
int64_t PicturesBeforeCut(int64_t recordingTime, double timeBase);
int64_t SamplesBeforeCut(int64_t recordingTime, int rate);

// Audio: what to do with the next chunk of interleaved 16-bit samples.
struct TAudioSyncAction {
  enum TKind { None, Trim, Insert, Compensate };
  TKind Kind = None;
  int Bytes = 0;         // Trim: bytes dropped from the chunk's start; Insert: bytes of silence before it
  int Compensation = 0;  // Compensate: samples to add (or remove) over the next second of output
  bool Placed = false;   // the chunk is now on the output timeline (the source's IsStart is cleared)
};

// delta is how many output samples the output lags behind the input (negative: ahead); the chunk
// is chunkSize bytes at decoderRate and decoderChannels. syncMethod is the "async" value (non-zero).
TAudioSyncAction AudioSyncAction(double delta, int syncMethod, bool isStart, double driftThreshold, int encoderRate,
                                 int decoderRate, int decoderChannels, int chunkSize);

// Largest chunk with inserted silence, in bytes.
constexpr int kMaxPaddedChunk = 131072;
