#include "FrameHook.h"

void ReleaseVideoHooks(TVideoHookList*& list) {
  if (!list) return;
  for (TVideoHook& hook : list->Hooks)
    if (hook.Release) hook.Release(hook.Context);
  delete list;
  list = nullptr;
}
