/*
 * Formats each TFileReport as either a JSON line or a text line and writes it out. Progress and
 * End are serialized by FLock, because progress arrives from the engine's worker thread. On a
 * terminal, text progress rewrites one live line in place, and FLineOpen records that an
 * unfinished line is showing so End clears it before printing the final line. Output that is not a
 * terminal gets text only from End.
 */
#include "CliReport.h"

#include <unistd.h>

#include "Format.h"

TCliReport::TCliReport(bool json, FILE* out) : FJson(json), FTerminal(isatty(fileno(out)) != 0), FOut(out) {}

std::string WithLineFeeds(const std::string& text) {
  std::string result;
  result.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c != '\r' && c != '\n') {
      result += c;
      continue;
    }
    result += '\n';
    // The other half of a CR LF or LF CR pair belongs to the same break.
    if (i + 1 < text.size() && (text[i + 1] == '\r' || text[i + 1] == '\n') && text[i + 1] != c) ++i;
  }
  return result;
}

std::string JsonString(const std::string& text) {
  std::string json = "\"";
  for (const char c : text) {
    switch (c) {
      case '"': json += "\\\""; break;
      case '\\': json += "\\\\"; break;
      case '\n': json += "\\n"; break;
      case '\r': json += "\\r"; break;
      case '\t': json += "\\t"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
          json += escaped;
        } else {
          json += c;
        }
    }
  }
  return json + "\"";
}

std::string JsonLine(const TFileReport& report) {
  // A negative Percentage or Frame, meaning not known, is written as JSON null.
  return "{\"file\":" + JsonString(report.File) + ",\"output\":" + JsonString(report.Output) +
         ",\"percentage\":" + (report.Percentage < 0 ? "null" : std::to_string(report.Percentage)) +
         ",\"frame\":" + (report.Frame < 0 ? "null" : std::to_string(report.Frame)) +
         ",\"size\":" + std::to_string(report.Size) + ",\"state\":" + JsonString(report.State) +
         ",\"message\":" + JsonString(WithLineFeeds(report.Message)) + "}";
}

std::string TCliReport::TextLine(const TFileReport& report) const {
  // Gives a line such as "[2/5] in.avi -> in.mp4  40%  frame 120  1024 bytes"; the arrow part is
  // left out while Output is empty.
  std::string line = Format("[%d/%d] ", report.Number, report.Count) + report.File;
  if (!report.Output.empty()) line += " -> " + report.Output;
  line += "  " + (report.Percentage < 0 ? std::string("--") : std::to_string(report.Percentage)) + "%";
  line += "  frame " + (report.Frame < 0 ? std::string("-") : std::to_string(report.Frame));
  line += "  " + std::to_string(report.Size) + " bytes";
  return line;
}

void TCliReport::Progress(const TFileReport& report) {
  const std::lock_guard guard(FLock);
  if (FJson) {
    std::fprintf(FOut, "%s\n", JsonLine(report).c_str());
  } else if (FTerminal) {
    // "\r\033[K" returns to the line start and clears it, so each report overwrites the previous
    // one without a line feed.
    std::fprintf(FOut, "\r\033[K%s", TextLine(report).c_str());
    FLineOpen = true;
  } else {
    return;  // a file or a pipe gets only each file's last line
  }
  std::fflush(FOut);
}

void TCliReport::End(const TFileReport& report) {
  const std::lock_guard guard(FLock);
  if (FJson) {
    std::fprintf(FOut, "%s\n", JsonLine(report).c_str());
  } else {
    std::string line = TextLine(report) + "  " + report.State;
    if (!report.Message.empty()) line += ": " + WithLineFeeds(report.Message);
    std::fprintf(FOut, "%s%s\n", FLineOpen ? "\r\033[K" : "", line.c_str());
    FLineOpen = false;
  }
  std::fflush(FOut);
}
