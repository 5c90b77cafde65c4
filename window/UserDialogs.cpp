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

QStringList TDesktopDialogs::ChooseFiles(QWidget* parent) {
  QFileDialog dialog(parent);
  dialog.setFileMode(QFileDialog::ExistingFiles);
  dialog.setOption(QFileDialog::HideNameFilterDetails);
  const QStringList filters = OpenDialogNameFilters();
  dialog.setNameFilters(filters);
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
  QStringList filters;
  for (const TFileTypeFilter& filter : OpenDialogFilters()) {
    QStringList patterns;
    for (const QString& pattern : QString::fromUtf8(filter.Patterns).split(';', Qt::SkipEmptyParts))
      patterns << pattern.trimmed();
    filters << QString::fromUtf8(filter.Description) + " (" + patterns.join(' ') + ")";
  }
  return filters;
}
