// The window's dialogs answered by a script: every message is recorded, every question and file or
// folder choice takes the next scripted answer. A question nobody scripted fails the test and is
// answered No, so no test ever blocks on a dialog.
#pragma once

#include <QtTest>
#include <deque>
#include <functional>

#include "UserDialogs.h"

class TScriptedDialogs : public TUserDialogs {
 public:
  struct TShown {
    QString Text;
    QString Caption;
    bool Warning = false;
  };

  QList<TShown> Shown;                                  // messages and questions, in order
  std::deque<std::function<bool()>> Answers;            // the next Yes (true) or No
  std::deque<std::function<QStringList()>> FileChoices;  // the next open-dialog choice
  std::deque<QString> FolderChoices;                     // the next folder choice
  std::deque<QString> SaveChoices;                       // the next save-dialog choice

  void Inform(QWidget*, const QString& text, const QString& caption) override { Shown.append({text, caption}); }
  void Warn(QWidget*, const QString& text, const QString& caption) override { Shown.append({text, caption, true}); }

  bool AskYesNo(QWidget*, const QString& text, const QString& caption) override {
    Shown.append({text, caption});
    if (Answers.empty()) {
      qWarning("unscripted question: %s", qPrintable(text));
      ++Unscripted;
      return false;
    }
    auto answer = std::move(Answers.front());
    Answers.pop_front();
    return answer();
  }

  QStringList ChooseFiles(QWidget*, const QString& startFolder) override {
    LastOpenFolder = startFolder;
    if (FileChoices.empty()) return {};
    auto choice = std::move(FileChoices.front());
    FileChoices.pop_front();
    return choice();
  }

  QString ChooseFolder(QWidget*, const QString& headline, const QString&) override {
    LastFolderHeadline = headline;
    if (FolderChoices.empty()) return {};
    QString folder = FolderChoices.front();
    FolderChoices.pop_front();
    return folder;
  }

  QString ChooseSaveFile(QWidget*, const QString&, const QString&) override {
    if (SaveChoices.empty()) return {};
    QString file = SaveChoices.front();
    SaveChoices.pop_front();
    return file;
  }

  // Texts of the shown messages.
  QStringList Texts() const {
    QStringList texts;
    for (const TShown& shown : Shown) texts << shown.Text;
    return texts;
  }

  int Unscripted = 0;
  QString LastFolderHeadline;
  QString LastOpenFolder;  // where the open dialog was asked to start
};
