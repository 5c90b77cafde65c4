#include "FFmpegList.h"

#include <stdexcept>

#include "Format.h"

std::shared_ptr<TFFmpeg> TFFmpegList::Share(int index) const {
  if (index < 0 || index >= Count()) throw std::out_of_range(Format("List index out of bounds (%d)", index));
  return FItems[index];
}

void TFFmpegList::Add(std::shared_ptr<TFFmpeg> job) {
  job->FIndex = Count();
  FItems.push_back(std::move(job));
}

std::shared_ptr<TFFmpeg> TFFmpegList::Extract(int index) {
  std::shared_ptr<TFFmpeg> job = Share(index);
  FItems.erase(FItems.begin() + index);
  job->FIndex = -1;
  for (int i = index; i < Count(); ++i) FItems[i]->FIndex = i;
  return job;
}

TFFmpeg* TFFmpegList::FindByThreadID(unsigned long id) const {
  for (const auto& job : FItems)
    if (job->FThreadID == id || job->IsHelperThread(id)) return job.get();
  return nullptr;
}
