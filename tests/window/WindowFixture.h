// The real main window with its options dialog, set up as the program does, shown (offscreen), with
// scripted dialogs; and small helpers to read its list.
#pragma once

#include <QAction>
#include <QComboBox>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>
#include <memory>

#include "AdditionalOptionsForm.h"
#include "ClipCatalogue.h"
#include "ClipWriter.h"
#include "MainForm.h"
#include "ProgramStart.h"
#include "ScriptedDialogs.h"

// The program's names, which place its settings file, and the settings of the test process (its
// XDG_CONFIG_HOME is a folder of the build tree). Unless kept, the file is removed first: each window
// starts as on a first start.
// The user's videos folder (the output folder of a first start) is a folder beside the settings.
struct TTestSettings {
  explicit TTestSettings(bool keep) {
    QCoreApplication::setOrganizationName("Quillfen");
    QCoreApplication::setApplicationName("Clipvane");
    if (!keep) QFile::remove(FileName());
    const QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (config.isEmpty()) qFatal("the window's tests keep their settings under XDG_CONFIG_HOME");
    QDir().mkpath(config);
    QFile userDirs(config + "/user-dirs.dirs");
    if (userDirs.open(QIODevice::WriteOnly | QIODevice::Truncate))
      userDirs.write(("XDG_VIDEOS_DIR=\"" + VideosFolder() + "\"\n").toUtf8());
  }
  static QString FileName() { return QSettings().fileName(); }
  static QString VideosFolder() { return qEnvironmentVariable("XDG_CONFIG_HOME") + "/Videos"; }
};

// A clip long enough to be stopped or skipped while it converts, written once per test program.
inline QString LongClip() {
  static testmedia::TTempFolder folder;
  static const QString path = [] {
    const std::string file = folder.File("long.avi");
    const std::string error = testmedia::WriteClip(
        file, {.VideoEncoder = "mpeg4", .Width = 320, .Height = 240, .AudioEncoder = "libmp3lame", .DurationSeconds = 60});
    if (!error.empty()) qFatal("writing the long clip: %s", error.c_str());
    return QString::fromStdString(file);
  }();
  return path;
}

// A file that is not media, written once per test program.
inline QString NotMediaFile(const QString& name = "notes.mp4") {
  static QTemporaryDir folder;
  const QString path = folder.filePath(name);
  QFile file(path);
  if (file.open(QIODevice::WriteOnly)) file.write("this is not a media file\n");
  return path;
}

// The visible entries of a menu without their keyboard marks ("&"); a separator is "-".
inline QStringList ShownEntries(QMenu* menu) {
  QStringList texts;
  for (QAction* action : menu->actions())
    if (action->isVisible()) texts << (action->isSeparator() ? "-" : QString(action->text()).remove('&'));
  return texts;
}

class TWindowUnderTest {
 public:
  explicit TWindowUnderTest(bool keepSettings = false) : Settings(keepSettings) {
    Form.SetOptionsForm(&Options);
    Form.show();
    if (!QTest::qWaitForWindowExposed(&Form)) qWarning("window not exposed");
  }

  template <class T>
  T* Child(const char* name) {
    T* child = Form.findChild<T*>(name);
    if (!child) qFatal("no control named %s", name);
    return child;
  }

  QTreeWidget* List() { return Child<QTreeWidget>("ListView1"); }
  int Rows() { return List()->topLevelItemCount(); }
  QString Cell(int row, int column) { return List()->topLevelItem(row)->text(column); }
  // The rows' file names, in list order.
  QStringList Captions() {
    QStringList captions;
    for (int row = 0; row < Rows(); ++row) captions << Cell(row, ColumnFileName);
    return captions;
  }
  QString Tip(int row, int column) { return List()->topLevelItem(row)->toolTip(column); }
  void Check(int row, bool checked) {
    List()->topLevelItem(row)->setCheckState(ColumnFileName, checked ? Qt::Checked : Qt::Unchecked);
  }

  // Adds the files through "Add Files" and the (scripted) open dialog.
  void AddThroughDialog(const QStringList& files) {
    Dialogs.FileChoices.push_back([files] { return files; });
    Child<QPushButton>("ButtonAddFile")->click();
  }

  // Picks an entry of a drop-down as the user does (the change event follows).
  void Pick(const char* comboName, const QString& text) {
    auto* combo = Child<QComboBox>(comboName);
    const int index = combo->findText(text);
    if (index < 0) qFatal("%s has no item %s", comboName, qPrintable(text));
    combo->setCurrentIndex(index);
    emit combo->activated(index);
  }

  TTestSettings Settings;
  TScriptedDialogs Dialogs;
  TForm1 Form{Dialogs};
  bool Created = CreateForm(Form);
  TForm4 Options{&Form};  // loads the settings

 private:
  // The main window's set-up, before the options dialog exists, as at the program's start.
  static bool CreateForm(TForm1& form) {
    if (!BindProgramLibraries(form.Vorlan(), QCoreApplication::applicationDirPath()))
      qFatal("media libraries: %s", form.Vorlan().LastErrorText().c_str());
    form.FormCreate();
    return true;
  }
};
