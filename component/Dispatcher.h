// Runs work on the host's main thread: the component starts jobs that have no worker thread from
// one-shot timers posted here. The window supplies one built on its event loop; tests and the
// command-line front end use TQueueDispatcher.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>

class TDispatcher {
 public:
  virtual ~TDispatcher() = default;
  // Runs the task once, on the thread that owns the component, after the delay. May be called
  // from any thread.
  virtual void Post(std::chrono::milliseconds delay, std::function<void()> task) = 0;
};

// A queue of timed tasks that the host pumps on its main thread.
class TQueueDispatcher : public TDispatcher {
 public:
  void Post(std::chrono::milliseconds delay, std::function<void()> task) override;

  // Runs every task that is due now, in due order; returns how many ran.
  int RunDue();
  // Runs tasks as they fall due until done() holds or the timeout passes; returns done().
  bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout);
  // Number of tasks waiting.
  size_t Waiting();

 private:
  using TClock = std::chrono::steady_clock;
  struct TTask {
    TClock::time_point Due;
    std::function<void()> Run;
  };

  std::mutex FMutex;
  std::condition_variable FPosted;
  std::vector<TTask> FTasks;  // in due order; equal due times keep their posting order
};
