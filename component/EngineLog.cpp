/*
 * Takes media-library log fragments from any thread, filters them by engine level and by the
 * message capture, and joins each thread's fragments into whole lines kept in GLogList. For each
 * fragment, the receiver takes the thread's pending text, adds an origin prefix when none is
 * pending, and sends each line ended by a line feed to every registered component link. The rest
 * is stored back for that thread's next fragment. The registry and the pending list have separate
 * mutexes, and neither is held while lines are delivered.
 */
#include "EngineLog.h"

#include <algorithm>
#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <utility>
#include <vector>

#include "FFmpegComponent.h"
#include "FFmpegThread.h"
#include "MediaLibraries.h"

namespace {

// Longest text held for one thread; a longer fragment is delivered as a line of its own rather than
// cut, so that a thread's log never stalls on a line that cannot end.
constexpr size_t kLineLimit = 2047;

// Holds the links, not the components, so a component that is gone leaves only a link whose Owner
// is null.
std::mutex GComponentsMutex;
std::vector<std::shared_ptr<TComponentLink>> GComponents;

// Guards GLogList only; nothing else is locked while it is held.
std::mutex GLogListMutex;
TLogList GLogList;

// Empties the thread's text but keeps its record; KeepPending either refills the record or drops
// it.
std::string TakePending(unsigned long threadId) {
  std::lock_guard lock(GLogListMutex);
  return std::exchange(GLogList.Find(threadId).Text, std::string());
}

// Empty text means every line of this thread has ended.
void KeepPending(unsigned long threadId, std::string text) {
  std::lock_guard lock(GLogListMutex);
  if (text.empty())
    GLogList.Forget(threadId);
  else
    GLogList.Find(threadId).Text = std::move(text);
}

// Returns a copy, so lines are delivered without GComponentsMutex held while components register
// or unregister.
std::vector<std::shared_ptr<TComponentLink>> RegisteredComponents() {
  std::lock_guard lock(GComponentsMutex);
  return GComponents;
}

void Deliver(const std::vector<std::shared_ptr<TComponentLink>>& components, unsigned long threadId, int level,
             const std::string& line) {
  for (const auto& link : components) TCustomFFmpegComponent::DeliverLibraryLog(link, threadId, level, line);
}

// "[name @ address]" for a library object: its item name and the address of its class descriptor.
std::string OriginPrefix(void* object) {
  // The library's logging objects start with a pointer to their AVClass; when that pointer is
  // null, no prefix is added.
  const AVClass* descriptor = *static_cast<const AVClass* const*>(object);
  if (!descriptor) return {};
  const char* name = descriptor->item_name ? descriptor->item_name(object) : descriptor->class_name;
  char prefix[256];
  snprintf(prefix, sizeof prefix, "[%s @ %016" PRIXPTR "]", name ? name : "",
           reinterpret_cast<uintptr_t>(descriptor));
  return prefix;
}

}  // namespace

// Example: if the first record belongs to thread 7, Find(9) searches the chained records, then
// inserts 9 second, while Find(7) returns at once.
TLogList::TLogItem& TLogList::Find(unsigned long threadId) {
  TLogItem& first = FItems.front();
  if (first.ThreadId == 0 || first.ThreadId == threadId) {
    first.ThreadId = threadId;
    return first;
  }
  auto found = std::find_if(std::next(FItems.begin()), FItems.end(),
                            [threadId](const TLogItem& item) { return item.ThreadId == threadId; });
  if (found != FItems.end()) return *found;
  return *FItems.insert(std::next(FItems.begin()), TLogItem{threadId, {}});
}

void TLogList::Forget(unsigned long threadId) {
  if (FItems.front().ThreadId == threadId) {
    if (FItems.size() > 1)
      FItems.pop_front();
    else
      FItems.front() = TLogItem{};
    return;
  }
  std::erase_if(FItems, [threadId](const TLogItem& item) { return item.ThreadId == threadId; });
}

void TLogList::Clear() {
  // The first record is kept, so FItems is never empty and front() in Find and Forget stays valid.
  FItems.erase(std::next(FItems.begin()), FItems.end());
  FItems.front() = TLogItem{};
}

void InstallEngineLogReceiver() { av::av_log_set_callback(EngineLogReceiver); }

void RegisterLogComponent(const std::shared_ptr<TComponentLink>& link) {
  std::lock_guard lock(GComponentsMutex);
  GComponents.push_back(link);
}

void UnregisterLogComponent(const TComponentLink* link) {
  std::lock_guard lock(GComponentsMutex);
  std::erase_if(GComponents, [link](const auto& registered) { return registered.get() == link; });
}

void ClearEngineLogBuffers() {
  std::lock_guard lock(GLogListMutex);
  GLogList.Clear();
}

void EngineLogReceiver(void* object, int level, const char* format, va_list args) {
  // With a receiver installed the library filters nothing itself.
  const int engineLevel = EngineLogLevelOf(level);
  const bool captured = TLibraryMessageCapture::Wants(level);
  // Returns before formatting when neither the components nor the capture want the level.
  if (engineLevel > GlobalLogLevel && !captured) return;
  try {
    char message[2048];
    vsnprintf(message, sizeof message, format, args);
    if (captured) TLibraryMessageCapture::Add(message);
    if (engineLevel > GlobalLogLevel) return;

    const unsigned long threadId = CurrentThreadId();
    std::string text = TakePending(threadId);
    // Pending text means this fragment continues a line that already carries its prefix.
    if (object && text.empty()) text = OriginPrefix(object);
    text += message;

    const auto components = RegisteredComponents();
    size_t start = 0;
    // For "a\nb\nc", this delivers "a" and "b", leaves start at 4, and keeps "c" pending.
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
      Deliver(components, threadId, engineLevel, text.substr(start, end - start));
    text.erase(0, start);
    // Pending text and a fragment can together reach the limit without a line feed; the whole text
    // then goes out as one line.
    if (text.size() >= kLineLimit) {
      Deliver(components, threadId, engineLevel, text);
      text.clear();
    }
    KeepPending(threadId, std::move(text));
  } catch (...) {
    // Nothing may reach the library from its log callback.
  }
}
