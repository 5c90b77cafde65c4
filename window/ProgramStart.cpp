/*
 * Start-up steps for the window program: the numeric locale, the folder the media libraries are
 * bound from, and the command line split into files to add and a screenshot target.
 */
#include "ProgramStart.h"

#include <QDir>
#include <QFileInfo>
#include <clocale>

#include "FFmpegComponent.h"

void KeepNumbersInCLocale() { std::setlocale(LC_NUMERIC, "C"); }

bool BindProgramLibraries(TCustomFFmpegComponent& component, const QString& programFolder) {
  const QString commonFiles = QDir(programFolder).filePath("Common Files");
  const std::string folder = QFileInfo(commonFiles).isDir() ? commonFiles.toStdString() : std::string();
  return component.BindMediaLibraries(folder, true);
}

TProgramArguments ParseProgramArguments(const QStringList& arguments) {
  TProgramArguments parsed;
  for (int i = 0; i < arguments.size(); ++i) {
    // A screenshot option with nothing after it falls through to the else branch and is added as a
    // file.
    if ((arguments[i] == "--screenshot" || arguments[i] == "--screenshot-run") && i + 1 < arguments.size()) {
      parsed.ScreenshotOfRun = arguments[i] == "--screenshot-run";
      parsed.Screenshot = arguments[++i];
    } else
      parsed.Files << QFileInfo(arguments[i]).absoluteFilePath();
  }
  return parsed;
}
