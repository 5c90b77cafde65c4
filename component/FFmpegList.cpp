/*
 * Holds the jobs by position as shared pointers and keeps each listed job's FIndex equal to its
 * position, setting it to -1 when the job leaves. Extract and Release fetch through Share, so an
 * invalid index or an empty position raises before the list changes.
 */
#include "FFmpegList.h"

#include <algorithm>
#include <stdexcept>

#include "Format.h"

std::shared_ptr<TFFmpeg> TFFmpegList::Share(int index) const {
  if (index < 0 || index >= Count() || !FItems[index])
    throw std::out_of_range(Format("List index out of bounds (%d)", index));
  return FItems[index];
}

TFFmpeg* TFFmpegList::Find(int index) const {
  return index < 0 || index >= Count() ? nullptr : FItems[index].get();
}

void TFFmpegList::Add(std::shared_ptr<TFFmpeg> job) {
  job->FIndex = Count();
  FItems.push_back(std::move(job));
}

std::shared_ptr<TFFmpeg> TFFmpegList::Extract(int index) {
  std::shared_ptr<TFFmpeg> job = Share(index);
  FItems.erase(FItems.begin() + index);
  job->FIndex = -1;
  // Released positions hold null and are skipped while renumbering.
  for (int i = index; i < Count(); ++i)
    if (FItems[i]) FItems[i]->FIndex = i;
  return job;
}

std::shared_ptr<TFFmpeg> TFFmpegList::Release(int index) {
  std::shared_ptr<TFFmpeg> job = Share(index);
  FItems[index].reset();
  job->FIndex = -1;
  return job;
}

void TFFmpegList::ForgetEmptyPositions() {
  // Clears only when every position is empty.
  if (std::none_of(FItems.begin(), FItems.end(), [](const auto& job) { return job != nullptr; })) FItems.clear();
}

TFFmpeg* TFFmpegList::FindByThreadID(unsigned long id) const {
  for (const auto& job : FItems)
    if (job && (job->FThreadID == id || job->IsHelperThread(id))) return job.get();
  return nullptr;
}
