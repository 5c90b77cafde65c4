#include "FrameHook.h"

#include <dlfcn.h>

#include <map>
#include <mutex>
#include <new>
#include <string>

#include "../component/MediaLibraries.h"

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
    // Room in the list first, so a configured hook is never lost to a failed allocation.
    if (!list) list = new TVideoHookList;
    list->Hooks.reserve(list->Hooks.size() + 1);
    if (hook.Configure) {
      // Configure sees copies that live as long as the hook.
      std::vector<char*> arguments;
      for (int i = 0; i < argc; ++i) {
        const std::string word = argv[i] ? argv[i] : "";
        hook.ArgumentText.insert(hook.ArgumentText.end(), word.begin(), word.end());
        hook.ArgumentText.push_back('\0');
      }
      for (size_t offset = 0; offset < hook.ArgumentText.size();) {
        arguments.push_back(hook.ArgumentText.data() + offset);
        offset += std::char_traits<char>::length(arguments.back()) + 1;
      }
      arguments.push_back(nullptr);
      if (hook.Configure(&hook.Context, argc, arguments.data()) != 0) {
        LogHookError("Failed to Configure %s\n", moduleName.c_str());
        return -22;
      }
    }
    list->Hooks.push_back(std::move(hook));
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
