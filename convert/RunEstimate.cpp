/*
 * Tracks one run. StartRun resets the totals; FileStarted and Progress record each numbered file's
 * position and the latest queued length; FileEnded moves a file's converted milliseconds into
 * FEndedFilesMs. Text and Percentage both derive from ConvertedMs and LeftMs. After Stop,
 * FileStarted and Progress are ignored until the next StartRun.
 */
#include "RunEstimate.h"

#include <algorithm>
#include <cmath>

#include "FileRowTexts.h"

void TRunEstimate::StartRun(TClock::time_point now) {
  FRunning = true;
  FStart = now;
  FEndedFilesMs = 0;
  FConverting.clear();
  FQueuedMs = 0;
  FText.clear();
}

void TRunEstimate::FileStarted(int64_t totalMs, std::optional<int64_t> queuedMs, int file) {
  if (!FRunning) return;
  FConverting[file] = {0, std::max<int64_t>(totalMs, 0)};
  FQueuedMs = queuedMs;
}

void TRunEstimate::Progress(TClock::time_point now, int64_t currentMs, int64_t totalMs,
                            std::optional<int64_t> queuedMs, int file) {
  if (!FRunning) return;
  FConverting[file] = {std::max<int64_t>(currentMs, 0), std::max<int64_t>(totalMs, 0)};
  FQueuedMs = queuedMs;
  const double convertedMs = static_cast<double>(ConvertedMs());
  const double wallMs = std::chrono::duration<double, std::milli>(now - FStart).count();
  if (convertedMs <= 0 || wallMs <= 0) return;  // no speed yet: no figure
  const std::optional<int64_t> leftMs = LeftMs();
  if (!leftMs) {
    FText = "Time left: unknown";
    return;
  }
  const double speed = convertedMs / wallMs;  // media milliseconds per wall millisecond
  // 60000 ms converted in 30000 wall ms is a speed of 2; 90000 ms left then takes 45000 wall ms,
  // rounded up to 45 s: "Time left: 00:00:45".
  FText = "Time left: " + FormatDuration(std::ceil(static_cast<double>(*leftMs) / speed / 1000), ':');
}

void TRunEstimate::FileEnded(bool whole, int file) {
  const auto converting = FConverting.find(file);
  if (converting == FConverting.end()) return;
  const TConverting& ended = converting->second;
  // A whole file counts its full length even when its last report was short of it.
  FEndedFilesMs += whole ? std::max(ended.CurrentMs, ended.TotalMs) : ended.CurrentMs;
  FConverting.erase(converting);
}

void TRunEstimate::Stop() {
  FRunning = false;
  FConverting.clear();
  FText.clear();
}

int TRunEstimate::Percentage() const {
  const std::optional<int64_t> leftMs = LeftMs();
  const int64_t convertedMs = ConvertedMs();
  if (!FRunning || !leftMs || convertedMs + *leftMs <= 0) return -1;
  // 30000 ms converted and 90000 ms left give 25.
  return static_cast<int>(std::min<int64_t>(convertedMs * 100 / (convertedMs + *leftMs), 100));
}

int64_t TRunEstimate::ConvertedMs() const {
  int64_t convertedMs = FEndedFilesMs;
  for (const auto& [file, converting] : FConverting) convertedMs += converting.CurrentMs;
  return convertedMs;
}

std::optional<int64_t> TRunEstimate::LeftMs() const {
  std::optional<int64_t> leftMs = FQueuedMs;
  for (const auto& [file, converting] : FConverting) {
    // A file of unknown length, or an unknown queue, makes the whole remainder unknown; with no
    // file converting, the queue alone is returned.
    if (!leftMs || converting.TotalMs <= 0) return std::nullopt;
    *leftMs += std::max<int64_t>(converting.TotalMs - converting.CurrentMs, 0);
  }
  return leftMs;
}
