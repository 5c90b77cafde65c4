#include "JobSlots.h"

#include <sched.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace {

double ClockSeconds(clockid_t clock) {
  timespec now{};
  clock_gettime(clock, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

int64_t MemAvailable() {
  std::ifstream meminfo("/proc/meminfo");
  std::string line;
  while (std::getline(meminfo, line)) {
    if (line.rfind("MemAvailable:", 0) != 0) continue;
    std::istringstream fields(line.substr(13));
    int64_t kilobytes = -1;
    return fields >> kilobytes ? kilobytes * 1024 : -1;
  }
  return -1;
}

int64_t Resident() {
  std::ifstream statm("/proc/self/statm");
  int64_t size = 0;
  int64_t pages = -1;
  if (!(statm >> size >> pages)) return -1;
  return pages * sysconf(_SC_PAGESIZE);
}

}  // namespace

TJobSlots::TReadings TJobSlots::SystemReadings() {
  return {[] { return ClockSeconds(CLOCK_MONOTONIC); }, [] { return ClockSeconds(CLOCK_PROCESS_CPUTIME_ID); },
          MemAvailable, Resident};
}

int TJobSlots::UsableCpus() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof(set), &set) == 0) return std::max(1, CPU_COUNT(&set));
  return std::max(1u, std::thread::hardware_concurrency());
}

TJobSlots::TJobSlots(int setting, int cpus, TReadings readings)
    : FAuto(setting <= Auto),
      FCpus(std::max(1, cpus)),
      FLimit(FAuto ? FCpus : std::min(setting, FCpus)),
      FReadings(std::move(readings)) {}

bool TJobSlots::MayStart(int running) {
  if (running >= FLimit) return false;
  if (!FAuto) return true;
  const double now = FReadings.WallSeconds();
  if (running == 0) {
    FSamples.clear();  // a measure from before is of other jobs
    FResidentBeforeJobs = FReadings.ResidentMemory();
  } else if (!AutoMayStart(running, now)) {
    return false;
  }
  // The measure goes on with the new job counted from now.
  if (FSamples.empty() || FSamples.back().Wall != now) FSamples.push_back({now, FReadings.CpuSeconds(), running});
  FSamples.back().Running = running + 1;
  FReached = std::max(FReached, running + 1);
  FLastStart = now;
  return true;
}

bool TJobSlots::AutoMayStart(int running, double now) {
  FSamples.push_back({now, FReadings.CpuSeconds(), running});
  // The newest sample at least a second old is the start of the measure.
  while (FSamples.size() > 2 && now - FSamples[1].Wall >= 1.0) FSamples.pop_front();
  const TSample& then = FSamples.front();
  const double wall = now - then.Wall;
  if (wall < 1.0) return false;
  // Beyond the number reached, only with a full second of the last start in the measure.
  if (running >= FReached && now - FLastStart < 1.0) return false;
  // The CPU time of the jobs that ran in that second, scaled to the jobs running now.
  double jobsMeasured = 0;
  for (const TSample& sample : FSamples) jobsMeasured += sample.Running;
  jobsMeasured /= static_cast<double>(FSamples.size());
  const double busyCpus = (FSamples.back().Cpu - then.Cpu) / wall * (jobsMeasured > 0 ? running / jobsMeasured : 1.0);
  if (FCpus - busyCpus < IdleCpusForAnotherJob) return false;

  // Memory not known: the CPUs decide.
  const int64_t available = FReadings.AvailableMemory();
  const int64_t resident = FReadings.ResidentMemory();
  const int64_t perJob =
      resident >= 0 && FResidentBeforeJobs >= 0 ? std::max<int64_t>(0, resident - FResidentBeforeJobs) / running : 0;
  return available < 0 || available >= perJob + MemoryMargin;
}
