// Video hook modules: shared libraries named by the option "vhook" that see every decoded picture.
// A module exports "Configure", "Process" and "Release" with the signatures below.
#pragma once

#include <cstdint>
#include <vector>

extern "C" {
using TVideoHookConfigure = int (*)(void** context, int argc, char* argv[]);
using TVideoHookProcess = void (*)(void* context, uint8_t* data[4], int linesize[4], int pixelFormat, int width,
                                   int height, int64_t pts);
using TVideoHookRelease = void (*)(void* context);
}

struct TVideoHook {
  TVideoHookConfigure Configure = nullptr;
  TVideoHookProcess Process = nullptr;
  TVideoHookRelease Release = nullptr;
  void* Context = nullptr;
  // The argument list handed to Configure, kept for the hook's lifetime since a module may keep it:
  // the texts one after another, each ending with a zero, and the list of pointers into them.
  std::vector<char> ArgumentText;
  std::vector<char*> Arguments;
};

struct TVideoHookList {
  std::vector<TVideoHook> Hooks;
};

// Loads the module named by argv[0] (once per process) and appends a configured hook to the list.
// Returns 0, or -2 (missing entry or no argument), -1 (load failure), -12 (no memory), -22 (Configure failed).
int AddVideoHook(TVideoHookList*& list, int argc, char* argv[]);
// Calls each hook's Release, frees the list and sets it to none; the modules stay loaded.
void ReleaseVideoHooks(TVideoHookList*& list);
// Calls each hook's Process, in list order, on the picture; the modules change it in place.
void RunVideoHooks(TVideoHookList* list, uint8_t* data[4], int linesize[4], int pixelFormat, int width, int height,
                   int64_t pts);
