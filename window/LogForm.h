// "Activity Log": the engine's and the media libraries' log lines of this program run, each with the
// name of its file, in a non-modal window with "Copy" and "Save…". It keeps the last 10,000 lines.
#pragma once

#include <QDialog>

#include "FFmpegComponent.h"

class QPlainTextEdit;
class TUserDialogs;

class TLogForm : public QDialog {
  Q_OBJECT
 public:
  static constexpr int KeptLines = 10000;

  TLogForm(QWidget* mainWindow, TUserDialogs& dialogs);

  // A line of the component's OnLog, on the window's thread; an empty source is a line of no file.
  // The libraries' object addresses ("[libx264 @ 0x55d0c8]") are left out.
  void AddLine(const QString& source, TLogLevel level, const QString& text);
  QString Text() const;
  void ShowNonModal();

 private:
  void CopyClick();
  void SaveClick();

  TUserDialogs& FDialogs;
  QPlainTextEdit* FLines;
};
