// The engine log: the receiver installed into the media library's logging. Library messages arrive in
// fragments from any thread; the receiver filters them by level, prefixes the first fragment of a line
// with its origin, joins each thread's fragments into whole lines, and delivers every line to each
// registered component, attributed there to the job that runs on that thread.
#pragma once

#include <list>
#include <memory>
#include <string>

#include "ComponentLink.h"

// Partial lines of each thread, waiting for their line feed.
class TLogList {
 public:
  struct TLogItem {
    unsigned long ThreadId = 0;  // 0 = free
    std::string Text;
  };

  // The record of this thread: the first record when it is free or already this thread's, else the
  // chained record with this id, else a new one inserted right after the first.
  TLogItem& Find(unsigned long threadId);
  // Frees the first record and drops every chained one.
  void Clear();
  // Drops the record of a thread whose lines have all ended, so that the list holds only threads
  // with an unfinished fragment however many threads a long run of jobs uses. The first record
  // stays the only free one: a chained record moves up into it.
  void Forget(unsigned long threadId);
  int Records() const { return static_cast<int>(FItems.size()); }

 private:
  std::list<TLogItem> FItems{TLogItem{}};
};

// Installs the receiver into the media library (when the libraries are bound).
void InstallEngineLogReceiver();
// Components receive library lines while registered.
void RegisterLogComponent(const std::shared_ptr<TComponentLink>& link);
void UnregisterLogComponent(const TComponentLink* link);
// Drops every unfinished fragment (at the start of a conversion and when all jobs are done).
void ClearEngineLogBuffers();

// The receiver itself, for the library: object (or none), library level, printf format, arguments.
void EngineLogReceiver(void* object, int level, const char* format, va_list args);
