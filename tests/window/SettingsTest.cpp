// The settings that persist between runs (the file Quillfen/Clipvane.conf under this test's
// XDG_CONFIG_HOME), the additional-options dialog, the about box, the activity log, and the program's
// files and font rule.
#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QtTest>

#include "AboutForm.h"
#include "ClipCatalogue.h"
#include "EncodePipeline.h"
#include "LogForm.h"
#include "ProgramFiles.h"
#include "WindowFixture.h"

namespace {

// Writes the settings file by hand, as a user or a script would.
void WriteSettingsFile(const QString& text) {
  // A failed QVERIFY here returns from this helper only; the failure is recorded, and the calling
  // test goes on to start its window against whatever store was already there.
  TTestSettings reset(false);
  // Creates the folder first so that the open below can create the file on a first write.
  QDir().mkpath(QFileInfo(TTestSettings::FileName()).path());
  QFile file(TTestSettings::FileName());
  // Truncate matters: without it, a shorter text written over a longer earlier file would leave
  // the old file's tail of keys after the new ones.
  QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(text.toUtf8());
}

// The design's values; the window's own layout keys ("Window/...") are beside them.
QMap<QString, QString> StoredValues() {
  // Built with no arguments, QSettings reads the store named by the application's organization and
  // name, which is the same file the window writes.
  QSettings store;
  QMap<QString, QString> values;
  // Every value is compared as text, so a stored boolean reads as "true" or "false" and a number
  // reads as its digits, exactly as the expected maps spell them.
  for (const QString& key : store.allKeys())
    if (!key.startsWith("Window/")) values[key] = store.value(key).toString();
  return values;
}

// On a first start the output folder is the user's videos folder.
const QMap<QString, QString> Defaults = {{"Output Folder", TTestSettings::VideosFolder()},
                                         {"ComboOutputFormat", "0"},
                                         {"Overwrite", "0"},
                                         {"DropDownItems", "27"},
                                         {"LetterBox", "0"},
                                         {"SimultaneousConversions", "1"}};

}  // namespace

class SettingsTest : public QObject {
  Q_OBJECT

 private slots:
  // Comparing whole QMaps means the store must hold these six keys and no others outside
  // "Window/", not merely contain them.
  void firstStartWritesTheDefaults() {
    TWindowUnderTest window;
    QCOMPARE(StoredValues(), Defaults);
    QCOMPARE(window.Child<QLabel>("LabelVolume")->text(), "100%");
    QCOMPARE(window.Child<QComboBox>("ComboAspectRatio")->currentText(), "Original");
    QCOMPARE(window.Child<QComboBox>("ComboLetterBox")->currentText(), "None");
    // Stored format index 0 is the first profile in the list, the 3GP one.
    QCOMPARE(window.Child<QComboBox>("ComboOutputFormat")->currentText(), "3GP - Mobile Video Format (*.3gp)");
    QCOMPARE(window.Child<QLineEdit>("EditOutputFolder")->text(), TTestSettings::VideosFolder());
    // The default folder is created on disk, not only named in the edit box.
    QVERIFY(QFileInfo(TTestSettings::VideosFolder()).isDir());
  }

  // A store that has an output folder, even an empty one, keeps it.
  void aStoredEmptyFolderStaysEmpty() {
    // All five design keys are present but SimultaneousConversions is absent; the empty "Output
    // Folder=" still counts as a stored folder.
    WriteSettingsFile("[General]\nOutput Folder=\nComboOutputFormat=0\nOverwrite=0\nDropDownItems=27\nLetterBox=0\n");
    TWindowUnderTest window(true);
    QCOMPARE(window.Child<QLineEdit>("EditOutputFolder")->text(), "");
  }

  // The choices of one window are those of the next, after an orderly close.
  void choicesSurviveARestart() {
    // A real temporary folder, so the restored path points at something that exists.
    testmedia::TTempFolder folder;
    const QString out = QString::fromStdString(folder.Path().string());
    {
      TWindowUnderTest window;
      window.Pick("ComboOutputFormat", "MP3 - Mpeg Layer3 Audio (*.mp3)");
      window.Child<QLineEdit>("EditOutputFolder")->setText(out);
      window.Options.CheckBoxOverWrite->setChecked(true);
      window.Options.SpinEdit1->setValue(40);
      window.Pick("ComboLetterBox", "LetterBox");
      window.Options.ComboSimultaneousConversions->setCurrentText("Auto");
      // close() returns true only when the close was accepted; an orderly close is what writes the
      // store, and the enclosing block then destroys this window before the next one reads.
      QVERIFY(window.Form.close());
    }
    // "23" is the MP3 profile's position in the format list, LetterBox 1 is its second entry, and
    // "Auto" is stored as 0.
    QCOMPARE(StoredValues(), (QMap<QString, QString>{{"Output Folder", out},
                                                     {"ComboOutputFormat", "23"},
                                                     {"Overwrite", "1"},
                                                     {"DropDownItems", "40"},
                                                     {"LetterBox", "1"},
                                                     {"SimultaneousConversions", "0"}}));
    TWindowUnderTest window(true);
    QCOMPARE(window.Child<QLineEdit>("EditOutputFolder")->text(), out);
    QCOMPARE(window.Child<QComboBox>("ComboOutputFormat")->currentText(), "MP3 - Mpeg Layer3 Audio (*.mp3)");
    // The audio codec is not stored; it follows from the restored profile once the window is
    // shown.
    QCOMPARE(window.Child<QComboBox>("ComboAudioCodec")->currentText(), "mp3");  // applied when first shown
    QVERIFY(window.Options.CheckBoxOverWrite->isChecked());
    QCOMPARE(window.Options.SpinEdit1->value(), 40);
    QCOMPARE(window.Child<QComboBox>("ComboOutputFormat")->maxVisibleItems(), 40);
    QCOMPARE(window.Child<QComboBox>("ComboLetterBox")->currentText(), "LetterBox");
    QCOMPARE(window.Options.ComboSimultaneousConversions->currentText(), "Auto");
    // The numeric value behind "Auto" is 0, the same number that was stored.
    QCOMPARE(window.Options.SimultaneousConversions(), 0);
  }

  // The number of files converted at once: an older store without it loads as before, with 1; a
  // number past the CPUs the process may use is that number; one that is not a count keeps 1.
  void simultaneousConversionsFromTheStore_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("shown");
    // The expected counts depend on the machine, so rows are built from the CPU count the process
    // may use.
    const QString cpus = QString::number(AvailableCpuCount());
    QTest::newRow("older store") << "" << "1";
    QTest::newRow("auto") << "SimultaneousConversions=0\n" << "Auto";
    QTest::newRow("all CPUs") << "SimultaneousConversions=" + cpus + "\n" << cpus;
    // With 4 usable CPUs, a stored 64 is shown as "4": a count past the CPUs is clamped, not
    // rejected.
    QTest::newRow("more than the CPUs") << "SimultaneousConversions=64\n" << cpus;
    // A negative count and one that is not a number both keep the default of 1.
    QTest::newRow("negative") << "SimultaneousConversions=-3\n" << "1";
    QTest::newRow("not a number") << "SimultaneousConversions=many\n" << "1";
  }

  void simultaneousConversionsFromTheStore() {
    QFETCH(QString, stored);
    QFETCH(QString, shown);
    // The folder need not exist; it is restored as text, and the five other values around the
    // tested key must still load.
    WriteSettingsFile("[General]\nOutput Folder=/srv/videos\nComboOutputFormat=23\nOverwrite=1\nDropDownItems=40\n"
                      "LetterBox=1\n" + stored);
    TWindowUnderTest window(true);
    QCOMPARE(window.Options.ComboSimultaneousConversions->currentText(), shown);
    // The design's five values were all read.
    QCOMPARE(window.Child<QComboBox>("ComboOutputFormat")->currentIndex(), 23);
    QVERIFY(window.Options.CheckBoxOverWrite->isChecked());
    QCOMPARE(window.Options.SpinEdit1->value(), 40);
    QCOMPARE(window.Child<QComboBox>("ComboLetterBox")->currentIndex(), 1);
    QCOMPARE(window.Child<QLineEdit>("EditOutputFolder")->text(), "/srv/videos");
  }

  // "Exit" closes as the window's close button does: the settings are saved.
  void exitSavesTheSettings() {
    {
      TWindowUnderTest window;
      window.Child<QLineEdit>("EditOutputFolder")->setText("/somewhere");
      // Triggering the menu action must take the same path as the close button, including the save
      // that the second window below depends on.
      window.Child<QAction>("Exit1")->trigger();
      QVERIFY(!window.Form.isVisible());
    }
    TWindowUnderTest window(true);
    QCOMPARE(window.Child<QLineEdit>("EditOutputFolder")->text(), "/somewhere");
  }

  // Values written by hand are honoured; out-of-range and negative numbers follow the rules.
  void handWrittenValues_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("format");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("letterBox");
    QTest::addColumn<bool>("overwrite");
    const QString rest = "Overwrite=1\nDropDownItems=%1\nLetterBox=1\n";
    // The spin box range is 26 to 47, so 100 is clamped to 47 and, in the next row, 5 is raised to
    // 26.
    QTest::newRow("100 rows") << "[General]\nComboOutputFormat=10\n" + rest.arg(100) << 10 << 47 << 1 << true;
    QTest::newRow("5 rows") << "[General]\nComboOutputFormat=10\n" + rest.arg(5) << 10 << 26 << 1 << true;
    // Position 80 is past the end of the format list, so the combo has no current item (-1), while
    // the other keys still load.
    QTest::newRow("position 80") << "[General]\nComboOutputFormat=80\n" + rest.arg(30) << -1 << 30 << 1 << true;
    // Every negative value is ignored and the default is used instead: format 0, 27 rows, no
    // letter box; Overwrite=0 leaves the box unchecked.
    QTest::newRow("negatives ignored")
        << "[General]\nComboOutputFormat=-4\nOverwrite=0\nDropDownItems=-1\nLetterBox=-2\n" << 0 << 27 << 0 << false;
    // A hand-written "true" is accepted as a checked overwrite option, not only "1".
    QTest::newRow("true and false") << "[General]\nComboOutputFormat=2\nOverwrite=true\nDropDownItems=33\nLetterBox=0\n"
                                    << 2 << 33 << 0 << true;
  }

  void handWrittenValues() {
    QFETCH(QString, file);
    QFETCH(int, format);
    QFETCH(int, rows);
    QFETCH(int, letterBox);
    QFETCH(bool, overwrite);
    WriteSettingsFile(file);
    TWindowUnderTest window(true);
    auto* combo = window.Child<QComboBox>("ComboOutputFormat");
    QCOMPARE(combo->currentIndex(), format);
    QCOMPARE(window.Options.SpinEdit1->value(), rows);
    QCOMPARE(window.Child<QComboBox>("ComboLetterBox")->currentIndex(), letterBox);
    QCOMPARE(window.Options.CheckBoxOverWrite->isChecked(), overwrite);
    // Only the out-of-range row reaches this branch; with no profile selected, the codec list
    // stays empty.
    if (format < 0) {
      // No profile is selected: none is applied, and new rows have no output key.
      QCOMPARE(window.Child<QComboBox>("ComboVideoCodec")->count(), 0);
      window.AddThroughDialog({QString::fromStdString(testmedia::CatalogueClip("avi_mpeg4_mp3"))});
      // A row added while no profile is selected gets an empty output cell.
      QCOMPARE(window.Cell(0, ColumnOutput), "");
    }
  }

  // A store with the folder only: the folder is restored, the rest fails to read, and all five values
  // are written back with the folder and the defaults.
  void aStoreWithTheFolderOnly() {
    // Only the folder is present, so every other value falls back to its default, and the whole
    // set is then written back.
    WriteSettingsFile("[General]\nOutput Folder=/srv/videos\n");
    TWindowUnderTest window(true);
    QCOMPARE(window.Child<QLineEdit>("EditOutputFolder")->text(), "/srv/videos");
    QMap<QString, QString> expected = Defaults;
    expected["Output Folder"] = "/srv/videos";
    QCOMPARE(StoredValues(), expected);
  }

  // A settings file that cannot be read or written (a folder stands in its place): the window runs
  // with its defaults and closes without a message.
  void aStoreThatCannotBeWritten() {
    TTestSettings reset(false);
    // A directory created at the settings file's own path makes the store impossible to open for
    // reading or for writing.
    QVERIFY(QDir().mkpath(TTestSettings::FileName()));
    {
      TWindowUnderTest window(true);
      // 27 is the default drop-down count, which shows that nothing was read from the store.
      QCOMPARE(window.Options.SpinEdit1->value(), 27);
      window.Child<QLineEdit>("EditOutputFolder")->setText("/x");
      QVERIFY(window.Form.close());
      // A failed save must stay silent: the scripted dialogs record any message, and none may
      // appear.
      QVERIFY(window.Dialogs.Shown.isEmpty());
    }
    QVERIFY(QFileInfo(TTestSettings::FileName()).isDir());
    // The folder is removed because the settings path is shared by every later test in this
    // process.
    QDir(TTestSettings::FileName()).removeRecursively();
  }

  void additionalOptionsDialog() {
    TWindowUnderTest window;
    TForm4& dialog = window.Options;
    QCOMPARE(dialog.windowTitle(), "Additional Options");
    QVERIFY(dialog.windowFlags() & Qt::WindowStaysOnTopHint);
    QVERIFY(!dialog.isModal());
    QCOMPARE(dialog.findChild<QGroupBox*>()->title(), " Additional Options ");
    QCOMPARE(dialog.CheckBoxOverWrite->text(), "Overwrite Existing File With The Same Name");
    QCOMPARE(dialog.SpinEdit1->minimum(), 26);
    QCOMPARE(dialog.SpinEdit1->maximum(), 47);
    QCOMPARE(dialog.findChild<QLabel*>("LabelDropDownItems")->text(), " Drop Down Items in Output Format List");
    QCOMPARE(dialog.findChild<QLabel*>("LabelSimultaneousConversions")->text(), "Simultaneous conversions");
    QStringList counts = {"Auto"};
    // The expected items are "Auto" followed by 1 up to the usable CPU count, in that order.
    for (int count = 1; count <= AvailableCpuCount(); ++count) counts << QString::number(count);
    QStringList items;
    for (int item = 0; item < dialog.ComboSimultaneousConversions->count(); ++item)
      items << dialog.ComboSimultaneousConversions->itemText(item);
    QCOMPARE(items, counts);
    QCOMPARE(dialog.ComboSimultaneousConversions->currentText(), "1");
    window.Child<QAction>("SetGeneralOptions1")->trigger();
    QVERIFY(dialog.isVisible());
    // A tolerance of 2 pixels allows for rounding when the dialog is centred on the main window.
    QVERIFY(std::abs(dialog.geometry().center().x() - window.Form.geometry().center().x()) <= 2);
    auto* done = dialog.findChild<QPushButton*>("Button1");
    QCOMPARE(done->text(), "Done");
    done->click();
    QVERIFY(!dialog.isVisible());
  }

  void aboutBox() {
    TWindowUnderTest window;
    TFormAbout about(&window.Form);
    QCOMPARE(about.windowTitle(), "About");
    QCOMPARE(about.findChild<QLabel*>("Label1")->text(), "Clipvane 4.0");
    QVERIFY(about.findChild<QLabel*>("Label1")->font().bold());
    QVERIFY(about.findChild<QLabel*>("Label2")->text().contains("Visit Quillfen Website  for More Softwares "));
    QVERIFY(about.findChild<QLabel*>("Label3")->text().contains("Contact Support Department"));
    QCOMPARE(about.findChild<QLabel*>("Label2")->cursor().shape(), Qt::PointingHandCursor);
    auto* ok = about.findChild<QPushButton*>("SpeedButton1");
    QCOMPARE(ok->text(), "OK");
    QVERIFY(ok->font().bold());
    QVERIFY(!about.findChild<QLabel*>("Image1")->pixmap().isNull());
    // A link no program here can open fails quietly.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(".*"));
    emit about.findChild<QLabel*>("Label2")->linkActivated("#");
  }

  // The engine's and the libraries' lines of a real conversion reach the log window, with their job.
  void activityLogOfARealConversion() {
    TWindowUnderTest window;
    testmedia::TTempFolder output;
    window.Child<QLineEdit>("EditOutputFolder")->setText(QString::fromStdString(output.Path().string()));
    window.AddThroughDialog({QString::fromStdString(testmedia::CatalogueClip("avi_mpeg4_mp3"))});
    window.Child<QPushButton>("ButtonConvert")->click();
    // The completion message counts only once the scripted dialogs have recorded it, and this
    // conversion has up to 60 s to get there.
    QTRY_VERIFY_WITH_TIMEOUT(window.Dialogs.Texts().contains("All Conversions Completed"), 60000);
    const QString log = window.Form.LogForm().Text();
    // The file name sits between two spaces, the way the log sets off its job column.
    QVERIFY2(log.contains("  mpeg4_mp3.avi  "), qPrintable(log));
    window.Child<QAction>("ActivityLog1")->trigger();
    QVERIFY(window.Form.LogForm().isVisible());
    const QString saved = QString::fromStdString(output.File("log.txt"));
    // The answer is queued before the click, because ChooseSaveFile pops the next scripted choice
    // and returns an empty name when there is none.
    window.Dialogs.SaveChoices.push_back(saved);
    window.Form.LogForm().findChild<QPushButton*>("LogSave")->click();
    QFile file(saved);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readAll().contains("mpeg4_mp3.avi"));
  }

  void logKeepsTheLastLines() {
    TScriptedDialogs dialogs;
    TLogForm log(nullptr, dialogs);
    // 50 lines more than are kept, so exactly the 50 oldest lines must have been dropped.
    for (int line = 0; line < TLogForm::KeptLines + 50; ++line)
      log.AddLine(QString(), llInfo, QString("line %1").arg(line));
    const QStringList lines = log.Text().split('\n');
    // Splitting on '\n' gives exactly KeptLines pieces, which means the text has no trailing empty
    // line.
    QCOMPARE(lines.size(), TLogForm::KeptLines);
    QVERIFY(lines.front().endsWith("line 50"));
  }

  void systemFontRule() {
    QFont font("DejaVu Sans", 8);
    const QStringList withSegoe = {"DejaVu Sans", "Segoe UI"};
    // With the flag on and "Segoe UI" among the available families, the family becomes Segoe UI
    // and, as the next line shows, the size goes from 8 to 9 points.
    QCOMPARE(SystemFontRule(font, true, withSegoe).family(), "Segoe UI");
    QCOMPARE(SystemFontRule(font, true, withSegoe).pointSize(), 9);
    // With the flag off, or (next line) without Segoe UI available, the font comes back unchanged.
    QCOMPARE(SystemFontRule(font, false, withSegoe), font);
    QCOMPARE(SystemFontRule(font, true, {"DejaVu Sans"}), font);
    QFont segoe("segoe ui", 9);
    // A font already named "segoe ui" in lower case keeps 9 points, not some larger size.
    QCOMPARE(SystemFontRule(segoe, true, withSegoe).pointSize(), 9);
  }

  void helpFileBesideTheProgramOrInstalled() {
    testmedia::TTempFolder folder;
    const QString root = QString::fromStdString(folder.Path().string());
    // With no help file beside the program, the installed path under share/ is returned whether or
    // not it exists.
    QCOMPARE(HelpFilePath(root + "/bin"), root + "/share/clipvane/help/index.html");
    QDir().mkpath(root + "/bin/help");
    // An empty file is enough: existence alone switches the result to the copy beside the program.
    QFile(root + "/bin/help/index.html").open(QIODevice::WriteOnly);
    QCOMPARE(HelpFilePath(root + "/bin"), root + "/bin/help/index.html");
  }
};

QTEST_MAIN(SettingsTest)
#include "SettingsTest.moc"
