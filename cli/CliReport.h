// What the command-line converter prints while it converts: a live line per file on a terminal, or
// one JSON object per line for each progress report and each file's end.
#pragma once

#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>

struct TFileReport {
  int Number = 0;  // 1-based position among the files
  int Count = 0;
  std::string File;
  std::string Output;
  int Percentage = -1;  // -1 = not known (no total duration)
  int Frame = -1;       // -1 = no frame count
  int64_t Size = 0;     // output bytes
  std::string State;    // "Converting", "Done", "Abort", "Fail"
  std::string Message;  // why a file failed; for a done file, what it does otherwise than asked
};

class TCliReport {
 public:
  TCliReport(bool json, FILE* out);
  // A progress report of the running file; called from the engine's worker thread.
  void Progress(const TFileReport& report);
  // A file's end.
  void End(const TFileReport& report);

 private:
  std::string TextLine(const TFileReport& report) const;

  std::mutex FLock;
  bool FJson;
  bool FTerminal;
  bool FLineOpen = false;
  FILE* FOut;
};

// The text with its line breaks as single line feeds: the engine's texts break lines with CR LF
// and the application's with LF CR; a terminal shows a bare CR as a jump back over the line.
std::string WithLineFeeds(const std::string& text);
// A JSON string literal of a text.
std::string JsonString(const std::string& text);
// A report as one line of JSON.
std::string JsonLine(const TFileReport& report);
