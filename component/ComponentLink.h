// What a component shares with the threads that call back into it (its jobs' workers, termination
// threads, the library log receiver): its lock, and a reference to it that its destruction clears.
// A thread that outlives the component finds no owner and delivers nothing.
#pragma once

#include <mutex>
#include <shared_mutex>

class TCustomFFmpegComponent;

struct TComponentLink {
  // The component's FLock: serialises its log, progress and termination events and its job control.
  std::recursive_mutex Lock;
  // Held shared while a hook event runs (hook events are not serialised); exclusively, before Lock,
  // to disconnect the owner.
  std::shared_mutex HookGate;
  // Read under Lock or HookGate; written under both.
  TCustomFFmpegComponent* Owner = nullptr;
};
