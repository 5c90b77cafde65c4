// "Activity Log": the engine's and the media libraries' log lines of this program run, each with its
// job, in a non-modal window with "Copy" and "Save…". It keeps the last 10,000 lines.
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

  // A line of the component's OnLog, on the window's thread; jobIndex -1 is a line of no job.
  void AddLine(int jobIndex, TLogLevel level, const QString& text);
  QString Text() const;
  void ShowNonModal();

 private:
  void CopyClick();
  void SaveClick();

  TUserDialogs& FDialogs;
  QPlainTextEdit* FLines;
};
