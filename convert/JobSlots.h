// How many conversions of a run go at once: a fixed number, or "Auto", which decides from the run
// itself. Auto starts one job, then another whenever the CPUs the process may use were not busy over
// the last second (measured from the process's own CPU time, so other programs do not count) and
// memory allows; never more jobs than CPUs, and a job that keeps every core busy gets no company.
// A slot that frees is filled again at once up to the number of jobs Auto has reached, when the last
// second's CPU time, scaled to the jobs left, leaves the CPUs idle enough.
// No toolkit: the window and the command-line converter ask it before each start.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>

class TJobSlots {
 public:
  // The setting's "Auto".
  static constexpr int Auto = 0;

  // What Auto measures; the system's readings unless a test injects its own.
  struct TReadings {
    std::function<double()> WallSeconds;        // a monotonic clock
    std::function<double()> CpuSeconds;         // CPU time used by the process (all its threads)
    std::function<int64_t()> AvailableMemory;   // bytes the system can still give; < 0: not known
    std::function<int64_t()> ResidentMemory;    // bytes the process holds; < 0: not known
  };
  static TReadings SystemReadings();
  // The CPUs this process may run on (its affinity), 1 at least.
  static int UsableCpus();

  // setting: Auto (0), or a fixed number of jobs, capped at `cpus`.
  explicit TJobSlots(int setting, int cpus = UsableCpus(), TReadings readings = SystemReadings());

  // Whether one more job may start now, with `running` jobs running. A true answer counts as that
  // start: Auto adds a job beyond the number it has reached only after a full second measured with
  // the new one running.
  bool MayStart(int running);
  // The most jobs that may ever run at once.
  int Limit() const { return FLimit; }
  bool IsAuto() const { return FAuto; }

  // Auto's rules, exposed for their tests: another job joins while at least this many CPUs stayed
  // idle over the last second...
  static constexpr double IdleCpusForAnotherJob = 0.5;
  // ... and memory still holds this margin after room for one more job of the running ones' size.
  static constexpr int64_t MemoryMargin = int64_t{256} << 20;

 private:
  struct TSample {
    double Wall;
    double Cpu;
    int Running;  // jobs running when it was taken
  };
  bool AutoMayStart(int running, double now);

  bool FAuto;
  int FCpus;
  int FLimit;
  TReadings FReadings;
  std::deque<TSample> FSamples;  // the last second and the sample before it, oldest first
  int FReached = 0;              // the most jobs the measures allowed so far
  double FLastStart = 0;
  int64_t FResidentBeforeJobs = -1;  // the process's memory before its first job
};
