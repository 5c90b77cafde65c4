/*
 * A non-modal dialog that collects timestamped log lines in a read-only, fixed-font text box
 * capped at KeptLines lines. It can copy all of the text to the clipboard or save it to a file the
 * user chooses through TUserDialogs. Close only hides the dialog, so the lines stay for the next
 * ShowNonModal.
 */
#include "LogForm.h"

#include <QApplication>
#include <QFontDatabase>
#include <QClipboard>
#include <QFile>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTime>
#include <QVBoxLayout>

#include "UserDialogs.h"

namespace {
const char* LevelText(TLogLevel level) {
  // Indexed directly by the level's value, so the enumerators must match these positions; level 0
  // prints an empty level field.
  static const char* const texts[] = {"", "error", "info", "debug", "all"};
  return texts[level];
}
}  // namespace

TLogForm::TLogForm(QWidget* mainWindow, TUserDialogs& dialogs) : QDialog(mainWindow), FDialogs(dialogs) {
  setObjectName("LogForm");
  setWindowTitle("Activity Log");
  setModal(false);
  resize(720, 360);

  FLines = new QPlainTextEdit(this);
  FLines->setObjectName("LogLines");
  FLines->setReadOnly(true);
  FLines->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  FLines->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  // Past this count the oldest lines drop from the top, which also limits what Copy and Save hold.
  FLines->setMaximumBlockCount(KeptLines);
  FLines->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));

  auto* copy = new QPushButton("Copy", this);
  copy->setObjectName("LogCopy");
  auto* save = new QPushButton("Save…", this);
  save->setObjectName("LogSave");
  auto* close = new QPushButton("Close", this);
  connect(copy, &QPushButton::clicked, this, &TLogForm::CopyClick);
  connect(save, &QPushButton::clicked, this, &TLogForm::SaveClick);
  connect(close, &QPushButton::clicked, this, &QDialog::hide);

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(copy);
  buttons->addWidget(save);
  buttons->addStretch();
  buttons->addWidget(close);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(FLines, 1);
  layout->addLayout(buttons);
}

void TLogForm::AddLine(const QString& source, TLogLevel level, const QString& text) {
  // Removes an "@" with an address of six or more hex digits that is followed by "]": "[libx264 @
  // 0x55d0c8] frame" becomes "[libx264] frame", and the lookahead keeps the bracket.
  static const QRegularExpression Address(R"(\s*@\s*(0x)?[0-9A-Fa-f]{6,}(?=\]))");
  QString line = text;
  line.remove(Address);
  // Four fields separated by two spaces each: time to the millisecond, the source or "-", the
  // level text, and the line.
  FLines->appendPlainText(QString("%1  %2  %3  %4")
                              .arg(QTime::currentTime().toString("HH:mm:ss.zzz"), source.isEmpty() ? "-" : source,
                                   LevelText(level), line));
}

QString TLogForm::Text() const { return FLines->toPlainText(); }

void TLogForm::ShowNonModal() {
  show();
  raise();
  activateWindow();
}

void TLogForm::CopyClick() { QApplication::clipboard()->setText(Text()); }

void TLogForm::SaveClick() {
  const QString path = FDialogs.ChooseSaveFile(this, "Save the activity log", "clipvane-log.txt");
  if (path.isEmpty()) return;
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text) ||
      file.write(Text().toUtf8() + "\n") < 0) {
    FDialogs.Inform(this, "The log could not be saved to \"" + path + "\":\n" + file.errorString(), "Information");
  }
}
