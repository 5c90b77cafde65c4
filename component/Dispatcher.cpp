#include "Dispatcher.h"

#include <algorithm>

void TQueueDispatcher::Post(std::chrono::milliseconds delay, std::function<void()> task) {
  {
    std::lock_guard lock(FMutex);
    const TClock::time_point due = TClock::now() + delay;
    auto later = std::upper_bound(FTasks.begin(), FTasks.end(), due,
                                  [](TClock::time_point time, const TTask& other) { return time < other.Due; });
    FTasks.insert(later, TTask{due, std::move(task)});
  }
  FPosted.notify_all();
}

int TQueueDispatcher::RunDue() {
  int ran = 0;
  for (;;) {
    std::function<void()> task;
    {
      std::lock_guard lock(FMutex);
      if (FTasks.empty() || FTasks.front().Due > TClock::now()) return ran;
      task = std::move(FTasks.front().Run);
      FTasks.erase(FTasks.begin());
    }
    // Outside the lock: a task may post further tasks.
    task();
    ++ran;
  }
}

bool TQueueDispatcher::PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  const TClock::time_point end = TClock::now() + timeout;
  for (;;) {
    RunDue();
    if (done()) return true;
    if (TClock::now() >= end) return false;
    // Wake for the next due task, a new post, or at least every 10 ms to look at done() again.
    std::unique_lock lock(FMutex);
    TClock::time_point wake = std::min(end, TClock::now() + std::chrono::milliseconds(10));
    if (!FTasks.empty()) wake = std::min(wake, FTasks.front().Due);
    FPosted.wait_until(lock, wake);
  }
}

size_t TQueueDispatcher::Waiting() {
  std::lock_guard lock(FMutex);
  return FTasks.size();
}
