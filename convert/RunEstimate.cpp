#include "RunEstimate.h"

#include <algorithm>
#include <cmath>

#include "FileRowTexts.h"

void TRunEstimate::StartRun(TClock::time_point now) {
  FRunning = true;
  FStart = now;
  FEndedFilesMs = FCurrentMs = FCurrentTotalMs = 0;
  FText.clear();
}

void TRunEstimate::Progress(TClock::time_point now, int64_t currentMs, int64_t totalMs,
                            std::optional<int64_t> queuedMs) {
  if (!FRunning) return;
  FCurrentMs = currentMs > 0 ? currentMs : 0;
  FCurrentTotalMs = totalMs > 0 ? totalMs : 0;
  const double convertedMs = static_cast<double>(FEndedFilesMs + FCurrentMs);
  const double wallMs = std::chrono::duration<double, std::milli>(now - FStart).count();
  if (convertedMs <= 0 || wallMs <= 0) return;  // no speed yet: no figure
  if (totalMs <= 0 || !queuedMs) {
    FText = "Time left: unknown";
    return;
  }
  const double leftMs = static_cast<double>(std::max<int64_t>(totalMs - FCurrentMs, 0) + *queuedMs);
  const double speed = convertedMs / wallMs;  // media milliseconds per wall millisecond
  FText = "Time left: " + FormatDuration(std::ceil(leftMs / speed / 1000), ':');
}

void TRunEstimate::FileEnded(bool whole) {
  FEndedFilesMs += whole ? std::max(FCurrentMs, FCurrentTotalMs) : FCurrentMs;
  FCurrentMs = FCurrentTotalMs = 0;
}

void TRunEstimate::Stop() {
  FRunning = false;
  FText.clear();
}
