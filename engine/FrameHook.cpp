#include "FrameHook.h"

#include <dlfcn.h>

#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <string>

#include "MediaLibraries.h"

namespace {
// Modules are loaded once per process and stay loaded until it ends: a hook's entries and the
// pictures it changed may outlive any one job.
std::mutex GHookModulesLock;
std::map<std::string, void*> GHookModules;  // module file name as given -> library handle

// Failures of loading and configuring go to the library's log at level error.
template <typename... Arguments>
void LogHookError(const char* format, Arguments... arguments) {
  if (av::av_log) av::av_log(nullptr, AV_LOG_ERROR, format, arguments...);
}

void* LoadHookModule(const std::string& fileName) {
  std::lock_guard lock(GHookModulesLock);
  const auto loaded = GHookModules.find(fileName);
  if (loaded != GHookModules.end()) return loaded->second;
  void* module = dlopen(fileName.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!module) {
    const char* error = dlerror();
    LogHookError("%s\n", error ? error : "cannot load the module");
    return nullptr;
  }
  GHookModules.emplace(fileName, module);
  return module;
}

template <typename Entry>
Entry FindEntry(void* module, const char* name) {
  return reinterpret_cast<Entry>(dlsym(module, name));
}
}  // namespace

int AddVideoHook(TVideoHookList*& list, int argc, char* argv[]) {
  if (argc < 1 || !argv || !argv[0]) return -2;
  const std::string moduleName = argv[0];
  void* module = LoadHookModule(moduleName);
  if (!module) return -1;

  try {
    TVideoHook hook;
    hook.Configure = FindEntry<TVideoHookConfigure>(module, "Configure");
    hook.Process = FindEntry<TVideoHookProcess>(module, "Process");
    hook.Release = FindEntry<TVideoHookRelease>(module, "Release");
    if (!hook.Process) {
      LogHookError("Failed to find Process entrypoint in %s\n", moduleName.c_str());
      return -2;
    }
    if (!hook.Configure && argc > 1) {
      LogHookError("Failed to find Configure entrypoint in %s\n", moduleName.c_str());
      return -2;
    }
    if (hook.Configure) {
      // Configure sees copies that live as long as the hook.
      for (int i = 0; i < argc; ++i) {
        const char* word = argv[i] ? argv[i] : "";
        hook.ArgumentText.insert(hook.ArgumentText.end(), word, word + std::strlen(word) + 1);
      }
      for (size_t offset = 0; offset < hook.ArgumentText.size();) {
        hook.Arguments.push_back(hook.ArgumentText.data() + offset);
        offset += std::strlen(hook.Arguments.back()) + 1;
      }
      hook.Arguments.push_back(nullptr);
      if (hook.Configure(&hook.Context, argc, hook.Arguments.data()) != 0) {
        LogHookError("Failed to Configure %s\n", moduleName.c_str());
        return -22;
      }
    }
    try {
      if (!list) list = new TVideoHookList;
      list->Hooks.push_back(std::move(hook));  // leaves the hook whole when it throws
    } catch (const std::bad_alloc&) {
      if (hook.Release) hook.Release(hook.Context);
      return -12;
    }
  } catch (const std::bad_alloc&) {
    return -12;
  }
  return 0;
}

void ReleaseVideoHooks(TVideoHookList*& list) {
  if (!list) return;
  for (TVideoHook& hook : list->Hooks)
    if (hook.Release) hook.Release(hook.Context);
  delete list;
  list = nullptr;
}

void RunVideoHooks(TVideoHookList* list, uint8_t* data[4], int linesize[4], int pixelFormat, int width, int height,
                   int64_t pts) {
  if (!list) return;
  for (TVideoHook& hook : list->Hooks) hook.Process(hook.Context, data, linesize, pixelFormat, width, height, pts);
}
