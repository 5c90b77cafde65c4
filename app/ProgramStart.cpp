/*
 * Startup helpers: numbers use the C locale, so decimals read and print with '.'. Libraries bind
 * from programFolder's "Common Files" when that folder exists.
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
