// Every message box and file or folder dialog of the program goes through one of these, so that tests
// answer them (with a scripted implementation) and no dialog is ever left open.
#pragma once

#include <QString>
#include <QStringList>

class QWidget;

class TUserDialogs {
 public:
  virtual ~TUserDialogs() = default;
  // A message with the information icon and an OK button.
  virtual void Inform(QWidget* parent, const QString& text, const QString& caption) = 0;
  // A message with the warning icon and an OK button.
  virtual void Warn(QWidget* parent, const QString& text, const QString& caption) = 0;
  // A question with Yes and No buttons; true for Yes.
  virtual bool AskYesNo(QWidget* parent, const QString& text, const QString& caption) = 0;
  // The open dialog for input files (existing files only, several at once), opened in the start
  // folder; empty when cancelled.
  virtual QStringList ChooseFiles(QWidget* parent, const QString& startFolder) = 0;
  // A folder-only dialog with the headline; empty when cancelled.
  virtual QString ChooseFolder(QWidget* parent, const QString& headline, const QString& startFolder) = 0;
  // A save dialog for a new file; empty when cancelled.
  virtual QString ChooseSaveFile(QWidget* parent, const QString& caption, const QString& suggestedName) = 0;
};

// The desktop's real dialogs.
class TDesktopDialogs final : public TUserDialogs {
 public:
  void Inform(QWidget* parent, const QString& text, const QString& caption) override;
  void Warn(QWidget* parent, const QString& text, const QString& caption) override;
  bool AskYesNo(QWidget* parent, const QString& text, const QString& caption) override;
  QStringList ChooseFiles(QWidget* parent, const QString& startFolder) override;
  QString ChooseFolder(QWidget* parent, const QString& headline, const QString& startFolder) override;
  QString ChooseSaveFile(QWidget* parent, const QString& caption, const QString& suggestedName) override;
};

// The open dialog's file types as the toolkit's name filters: "description (patterns)", patterns
// separated by blanks; the dialog shows only the description. "All Supported Files" also takes the
// other types the media libraries read, and "All Files (*)" comes last.
QStringList OpenDialogNameFilters();
