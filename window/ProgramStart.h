// What the window program does before its main window can be used.
#pragma once

#include <QString>
#include <QStringList>

class TCustomFFmpegComponent;

// The toolkit sets the process's locale from the environment; numbers must not follow it. The
// engine and the media libraries read "29.97" and "1.3333" with the C library, which in a locale
// with a decimal comma would stop at the point. Called right after the application object exists.
void KeepNumbersInCLocale();

// Binds the media libraries: from the folder "Common Files" beside the program when it exists (with
// versioned file names), otherwise from the system's libraries.
bool BindProgramLibraries(TCustomFFmpegComponent& component, const QString& programFolder);

// The window program's command line: files to add (made absolute, as the open dialog gives them) and
// "--screenshot FILE", a picture of the window saved once the files are listed, or "--screenshot-run
// FILE", a picture of the screen with the message that ends a run of the listed files.
struct TProgramArguments {
  QStringList Files;
  QString Screenshot;
  bool ScreenshotOfRun = false;
};
TProgramArguments ParseProgramArguments(const QStringList& arguments);  // without the program's name
