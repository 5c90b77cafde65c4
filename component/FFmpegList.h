// The component's job list. Jobs are shared with the threads that run or report them, so a job whose
// worker is still busy outlives its removal from the list. A job can also be released from its
// position, which then stays empty, so that the other jobs keep their indexes while they run. The
// component guards the list with its lock.
#pragma once

#include <memory>
#include <vector>

#include "FFmpeg.h"

class TFFmpegList {
 public:
  // Positions, empty ones included.
  int Count() const { return static_cast<int>(FItems.size()); }
  // The job at a position; an invalid index or an empty position raises std::out_of_range ("List
  // index out of bounds (%d)").
  TFFmpeg& Items(int index) const { return *Share(index); }
  std::shared_ptr<TFFmpeg> Share(int index) const;
  // The job at a position, or null for an invalid index or an empty position.
  TFFmpeg* Find(int index) const;
  // Appends the job and sets its FIndex to its position.
  void Add(std::shared_ptr<TFFmpeg> job);
  // Takes the job out of the list (its FIndex becomes -1) and renumbers the later jobs; returns it,
  // so that the caller decides when it is released.
  std::shared_ptr<TFFmpeg> Extract(int index);
  // Takes the job out of its position (its FIndex becomes -1) and leaves the position empty: no other
  // job is renumbered. Returns it, as Extract does.
  std::shared_ptr<TFFmpeg> Release(int index);
  // Forgets the empty positions when no job is left, so that indexes start at 0 again.
  void ForgetEmptyPositions();
  // The first job whose FThreadID is id, or that started thread id for its encoders; none otherwise.
  TFFmpeg* FindByThreadID(unsigned long id) const;

 private:
  std::vector<std::shared_ptr<TFFmpeg>> FItems;
};
