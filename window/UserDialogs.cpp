/*
 * Provides the desktop implementation of the dialog interface. Each box or file dialog is built on
 * the stack and run modally with exec, so each call returns only once the user has answered. The
 * open dialog's filters come from the shared file-type table.
 */
#include "UserDialogs.h"

#include <QFileDialog>
#include <QMessageBox>

#include "OpenDialogFilter.h"

void TDesktopDialogs::Inform(QWidget* parent, const QString& text, const QString& caption) {
  QMessageBox box(QMessageBox::Information, caption, text, QMessageBox::Ok, parent);
  box.exec();
}

void TDesktopDialogs::Warn(QWidget* parent, const QString& text, const QString& caption) {
  QMessageBox box(QMessageBox::Warning, caption, text, QMessageBox::Ok, parent);
  box.exec();
}

bool TDesktopDialogs::AskYesNo(QWidget* parent, const QString& text, const QString& caption) {
  QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::Yes | QMessageBox::No, parent);
  return box.exec() == QMessageBox::Yes;
}

QStringList TDesktopDialogs::ChooseFiles(QWidget* parent, const QString& startFolder) {
  QFileDialog dialog(parent, QString(), startFolder);
  dialog.setFileMode(QFileDialog::ExistingFiles);
  dialog.setOption(QFileDialog::HideNameFilterDetails);
  const QStringList filters = OpenDialogNameFilters();
  dialog.setNameFilters(filters);
  // front() needs a non-empty list, which holds because OpenDialogNameFilters always appends a
  // last entry; the first table type is selected when there is one.
  dialog.selectNameFilter(filters.front());
  dialog.setSizeGripEnabled(true);
  return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles() : QStringList();
}

QString TDesktopDialogs::ChooseFolder(QWidget* parent, const QString& headline, const QString& startFolder) {
  return QFileDialog::getExistingDirectory(parent, headline, startFolder, QFileDialog::ShowDirsOnly);
}

QString TDesktopDialogs::ChooseSaveFile(QWidget* parent, const QString& caption, const QString& suggestedName) {
  return QFileDialog::getSaveFileName(parent, caption, suggestedName);
}

QStringList OpenDialogNameFilters() {
  auto nameFilter = [](const QString& description, const QString& patternList) {
    QStringList patterns;
    // Empty pieces are dropped and blanks trimmed, so " *.avi; ;*.mov" becomes "*.avi *.mov".
    for (const QString& pattern : patternList.split(';', Qt::SkipEmptyParts)) patterns << pattern.trimmed();
    return description + " (" + patterns.join(' ') + ")";
  };
  QStringList filters;
  for (const TFileTypeFilter& filter : OpenDialogFilters()) {
    QString patterns = QString::fromUtf8(filter.Patterns);
    // Only the first entry gets the extra patterns the media libraries read, joined with ';' so
    // the lambda splits them like the entry's own.
    if (filters.isEmpty()) patterns += ';' + QString::fromUtf8(MoreReadablePatterns());
    filters << nameFilter(QString::fromUtf8(filter.Description), patterns);
  }
  filters << nameFilter("All Files (*)", "*");
  return filters;
}
