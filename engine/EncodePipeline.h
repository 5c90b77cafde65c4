// Encoders on threads of their own. Every output stream of a run that encodes video or audio gets a
// thread that runs its encoder, fed through a small bounded queue of frames, so that reading,
// decoding, pre-processing, sync and picture conversion (on the run's thread) overlap with encoding.
// The packets come back to the run's thread, which alone writes to the muxers: packet order rules,
// progress figures and the log stay on the run's thread, and every sync decision is taken there from
// counters that do not depend on when an encoder finishes. A run uses it only where no decision of
// the packet loop reads what the muxers have been given (see TCustomFFmpeg::EncodesOnThreads).
#pragma once

#include <atomic>
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "FFmpeg.h"

class TEncodePipeline {
 public:
  // Starts one encoder thread per output stream that encodes video or audio.
  TEncodePipeline(TCustomFFmpeg& engine, std::vector<TOutputStreamState>& streams);
  // Abandons what is still queued and joins the threads.
  ~TEncodePipeline();
  TEncodePipeline(const TEncodePipeline&) = delete;
  TEncodePipeline& operator=(const TEncodePipeline&) = delete;

  // Whether the stream's encoder runs on a thread of the pipeline.
  bool Encodes(const TOutputStreamState& ost) const { return StageOf(ost) != nullptr; }
  // Hands the frame to the stream's encoder thread: its references move into the queue and `frame`
  // is left empty. No frame: the end of the stream (the encoder is drained). Waits while the queue is
  // full, writing the packets the encoders have ready meanwhile. Rethrows an encoder's failure.
  void Send(TOutputStreamState& ost, AVFrame* frame);
  // Writes the packets the encoders have ready and logs their messages, on the calling thread (the
  // run's). Rethrows an encoder's failure.
  void WriteReady();
  // Waits until the encoders have taken every queued frame, writing their packets: what has been
  // written is then what the single loop would have written by now. Rethrows an encoder's failure.
  void WaitUntilIdle();
  // Ends every stream not yet ended, waits until every encoder is drained, writing all its packets,
  // and joins the threads.
  void Finish();
  // Number of encoder threads.
  int Count() const { return static_cast<int>(FStages.size()); }

 private:
  struct TStage;
  struct TEncoded;
  TStage* StageOf(const TOutputStreamState& ost) const;
  void RunStage(TStage& stage);
  void EncodeItem(TStage& stage, AVFrame* frame);
  // Takes the ready packets of every stage; writes them outside the lock. Call with `lock` held.
  void WriteReadyLocked(std::unique_lock<std::mutex>& lock);
  void Abandon();
  // Abandons, then frees the queues.
  void Release();
  // Writes ready packets and waits until `done` holds, with `lock` held; rethrows an encoder's failure.
  void WaitLocked(std::unique_lock<std::mutex>& lock, const std::function<bool()>& done);

  TCustomFFmpeg& FEngine;
  std::vector<std::unique_ptr<TStage>> FStages;
  // One lock and one signal for every queue of the run: a handful of frames per picture time.
  std::mutex FLock;
  std::condition_variable FChanged;
  std::atomic<bool> FAbandoned{false};
  std::exception_ptr FFailure;
  std::vector<TEncoded> FBatch;  // the packets being written, taken from every stage at once
};

// The number of CPUs this process may run on.
int AvailableCpuCount();

// The threads a picture decoder gets in a run whose encoders have threads of their own: the CPUs the
// encoders leave, one fewer than the process may run on (at least 1, at most 16), whatever codec
// threads were asked for; the decoder's output does not depend on its thread count. Frame threads
// that run at once on different cores cost more CPU than one thread doing the same work (a second
// H.264 decoder thread on two CPUs: a fifth to a third more), which the encoders' core cannot spare.
int DecoderThreadsBesideEncoders();
