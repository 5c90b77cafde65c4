// The main window's controls, the file intake (dialog, drop) and the profile drop-downs, on the real
// window with real probes of generated clips.
#include <QAction>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTimer>
#include <QtTest>

#include "ClipCatalogue.h"
#include "ClipWriter.h"
#include "WindowFixture.h"

namespace {

// A clip written once per test run into the catalogue's folder.
QString WrittenClip(const std::string& fileName, const testmedia::TClipSpec& clipSpec) {
  // The folder is static, so it lives for the whole test run and every call shares it. A file is
  // written only when it is not already there, so a later call with the same name gets the first
  // clip even if it passes a different spec.
  static testmedia::TTempFolder folder;
  const std::string path = folder.File(fileName);
  if (!QFileInfo::exists(QString::fromStdString(path))) {
    const std::string error = testmedia::WriteClip(path, clipSpec);
    // A write failure aborts the whole run through qFatal, since no test can go on without its
    // clip.
    if (!error.empty()) qFatal("writing %s: %s", path.c_str(), error.c_str());
  }
  return QString::fromStdString(path);
}

// Turns a catalogue clip name into the path form the window's intake and cells compare against.
QString Clip(const char* name) { return QString::fromStdString(testmedia::CatalogueClip(name)); }

}  // namespace

class MainWindowTest : public QObject {
  Q_OBJECT

 private slots:
  // Each test builds its own window, so nothing a test does to the list, profile or folder reaches
  // the next one; only the generated clips are shared.
  void controlsAsTheWindowIsShown() {
    TWindowUnderTest window;
    QCOMPARE(window.Form.windowTitle(), "Clipvane");
    struct TButton {
      const char* Name;
      const char* Text;
      const char* Hint;
    };
    const TButton buttons[] = {
        {"ButtonAddFile", "Add Files", "Add Files to Convert"},
        {"ButtonRemove", "Remove", "Remove A Single File From List"},
        {"ButtonClear", "Clear All ", "Clear All Files Listed"},
        {"ButtonStopConvert", "Stop Convert", "Stop Conversion"},
        {"ButtonConvert", "Convert Now !", "Start Conversion"},
        {"ButtonStopSmall", "Stop", ""},
        {"ButtonBrowseForFolder", "...", "Browse For Folder"},
    };
    for (const TButton& button : buttons) {
      auto* control = window.Child<QPushButton>(button.Name);
      // Mnemonic ampersands are stripped before comparing, so a keyboard accelerator can be added
      // to a caption without breaking this check. The trailing space in "Clear All " is part of
      // the expected text.
      QCOMPARE(QString(control->text()).remove('&'), button.Text);
      QCOMPARE(control->toolTip(), button.Hint);
      QVERIFY(control->isEnabled());
    }
    QCOMPARE(window.Child<QComboBox>("ComboLetterBox")->toolTip(), "Add a letterbox to keep video aspect ratio");
    QCOMPARE(window.Child<QSlider>("TrackBar1")->toolTip(), "100% is the original video volume");
    // 30000 milliseconds keeps the volume hint up for thirty seconds.
    QCOMPARE(window.Child<QSlider>("TrackBar1")->toolTipDuration(), 30000);

    QTreeWidget* list = window.List();
    const QStringList titles = {"Video File Name", "Video Size", "FrameRate", "Duration", "Output", "Progress", "Frames"};
    const int widths[] = {300, 90, 90, 60, 65, 57, 60};
    // Seven columns are checked for title, width and visibility; the eighth, ColumnHidden, is
    // counted below and must stay hidden.
    for (int column = 0; column < titles.size(); ++column) {
      QCOMPARE(list->headerItem()->text(column), titles[column]);
      QCOMPARE(list->columnWidth(column), widths[column]);
      QVERIFY(!list->isColumnHidden(column));
    }
    QCOMPARE(list->columnCount(), 8);
    QVERIFY(list->isColumnHidden(ColumnHidden));

    auto* edit = window.Child<QLineEdit>("EditOutputFolder");
    QVERIFY(edit->isReadOnly());
    QVERIFY(!edit->isEnabled());
    QCOMPARE(window.Child<QLabel>("LabelVolume")->text(), "100%");
    // Step 5 of the track bar reads as 100%, matching the label's text.
    QCOMPARE(window.Child<QSlider>("TrackBar1")->value(), 5);
    QCOMPARE(window.Child<QLabel>("StatusPanel0")->text(), "Ready");
    auto* timer = window.Child<QTimer>("TimerConvertAgain");
    QCOMPARE(timer->interval(), 100);
    QVERIFY(!timer->isActive());

    auto* aspect = window.Child<QComboBox>("ComboAspectRatio");
    QCOMPARE(aspect->count(), 3);
    QCOMPARE(aspect->itemText(1), "4:3 (Standard");
    QCOMPARE(aspect->currentText(), "Original");
    QCOMPARE(window.Child<QComboBox>("ComboLetterBox")->currentText(), "None");
    auto* format = window.Child<QComboBox>("ComboOutputFormat");
    QCOMPARE(format->count(), 62);
    // The default format decides the Output cell's "3GP" in the intake tests below.
    QCOMPARE(format->currentText(), "3GP - Mobile Video Format (*.3gp)");
    // The first showing applied the profile, and the list opens with the dialog's row count.
    QCOMPARE(window.Child<QComboBox>("ComboVideoCodec")->currentText(), "MPEG4");
    QCOMPARE(format->maxVisibleItems(), 27);

    QCOMPARE(ShownEntries(window.Child<QMenu>("File1")), QStringList({"Add Files", "-", "Convert", "-", "Exit"}));
    QCOMPARE(ShownEntries(window.Child<QMenu>("Options1")), QStringList({"Set Additional Options", "-", "Activity Log"}));
    QCOMPARE(ShownEntries(window.Child<QMenu>("Help1")),
             QStringList({"Open Help File", "-", "Visit Quillfen Website", "-", "About"}));
    QCOMPARE(ShownEntries(window.Child<QMenu>("PopupListView1")),
             QStringList({"Check All Items", "Uncheck All Items", "-", "Remove Selected Item", "Clear All Items"}));
    QCOMPARE(window.Child<QAction>("AddFiles1")->shortcut(), QKeySequence("Ctrl+O"));
    QCOMPARE(window.Child<QAction>("Convert1")->shortcut(), QKeySequence("Ctrl+Return"));
    QCOMPARE(window.Child<QAction>("Exit1")->shortcut(), QKeySequence("Ctrl+Q"));
    // The design's client size, or larger where the font needs it, first and at least; it may grow.
    QVERIFY(window.Form.width() >= 767);
    // The window opens at exactly its minimum size, and the larger maximum width shows it can
    // still be widened.
    QCOMPARE(window.Form.size(), window.Form.minimumSize());
    QVERIFY(window.Form.maximumSize().width() > window.Form.minimumWidth());
  }

  void volumeLabelFollowsTheTrackBar() {
    TWindowUnderTest window;
    auto* trackBar = window.Child<QSlider>("TrackBar1");
    auto* label = window.Child<QLabel>("LabelVolume");
    // The label moves 20% per track bar step: 0 gives 0%, 5 gives 100%, 10 gives 200%.
    trackBar->setValue(0);
    QCOMPARE(label->text(), "0%");
    trackBar->setValue(10);
    QCOMPARE(label->text(), "200%");
  }

  // Video, audio-only, not media, and a container without a duration, chosen together.
  void intakeRowsOfEachKindOfFile() {
    TWindowUnderTest window;
    const QString swf = WrittenClip("nolength.swf", {.Container = "swf", .VideoEncoder = "flv"});
    // Rows appear in the order the files were chosen: 0 is the mp4, 1 the non-media file, 2 the
    // mp3 and 3 the swf. The asserts below index by that order.
    window.AddThroughDialog({Clip("mp4_h264_aac"), NotMediaFile(), Clip("mp3_only"), swf});
    QCOMPARE(window.Rows(), 4);
    for (int row = 0; row < 4; ++row) QCOMPARE(window.List()->topLevelItem(row)->checkState(0), Qt::Checked);

    QCOMPARE(window.Cell(0, ColumnFileName), Clip("mp4_h264_aac"));
    QCOMPARE(window.Cell(0, ColumnVideoSize), "160x120");
    QCOMPARE(window.Cell(0, ColumnFrameRate), "25");
    QCOMPARE(window.Cell(0, ColumnDuration), "00:00:01");
    QCOMPARE(window.Cell(0, ColumnOutput), "3GP");
    QCOMPARE(window.Cell(0, ColumnProgress), "");

    // Not media: only "Error", with the probe's reason as the cell's tool tip.
    for (int column = ColumnVideoSize; column < ColumnCount; ++column)
      QCOMPARE(window.Cell(1, column), column == ColumnProgress ? "Error" : "");
    QVERIFY(!window.Tip(1, ColumnProgress).isEmpty());

    // An audio-only file gets a single space, not an empty string, in the size and rate cells.
    QCOMPARE(window.Cell(2, ColumnVideoSize), " ");
    QCOMPARE(window.Cell(2, ColumnFrameRate), " ");
    QCOMPARE(window.Cell(2, ColumnDuration), "00:00:01");

    // The swf is written without a duration, so its row shows "Unknown" rather than a time.
    QCOMPARE(window.Cell(3, ColumnDuration), "Unknown");
  }

  void ntscClipShowsItsSizeAndRate() {
    TWindowUnderTest window;
    const QString ntsc = WrittenClip(
        "ntsc.mpg", {.VideoEncoder = "mpeg2video", .Width = 720, .Height = 480, .FrameRateNum = 30000, .FrameRateDen = 1001,
                     .DurationSeconds = 2.2});
    window.AddThroughDialog({ntsc});
    QCOMPARE(window.Cell(0, ColumnVideoSize), "720x480");
    // 30000/1001 is about 29.97003, shown with two decimals. The 2.2 second length shows as whole
    // seconds, "00:00:02".
    QCOMPARE(window.Cell(0, ColumnFrameRate), "29.97");
    QCOMPARE(window.Cell(0, ColumnDuration), "00:00:02");
  }

  void cancellingTheDialogAddsNothing() {
    TWindowUnderTest window;
    window.AddThroughDialog({Clip("avi_mpeg4_mp3")});
    window.List()->topLevelItem(0)->setText(ColumnProgress, "Done");
    window.List()->topLevelItem(0)->setText(ColumnFrames, "25");
    // An empty list from the file dialog stands for the user cancelling it.
    window.Dialogs.FileChoices.push_back([] { return QStringList(); });
    window.Child<QPushButton>("ButtonAddFile")->click();
    // The cancelled dialog adds no row, yet the progress cells were still emptied, so the clearing
    // happens on the button press, before the choice is known.
    QCOMPARE(window.Rows(), 1);
    // Adding empties the progress columns of the rows already listed; the rest stays.
    QCOMPARE(window.Cell(0, ColumnProgress), "");
    QCOMPARE(window.Cell(0, ColumnFrames), "");
    QCOMPARE(window.Cell(0, ColumnVideoSize), "160x120");
  }

  // While the intake runs, Convert, Remove, Clear and a second intake do nothing.
  void commandsWaitForTheIntake() {
    TWindowUnderTest window;
    window.AddThroughDialog({Clip("avi_mpeg4_mp3")});
    // Giving Convert a real output folder means the running intake is what keeps it from starting.
    window.Child<QLineEdit>("EditOutputFolder")->setText(QDir::tempPath());
    bool secondIntakeAsked = false;
    // This callback runs while the intake is waiting on its dialog, so every click inside it lands
    // mid-intake. It queues a second choice first, so that a nested Add Files would have a dialog
    // to consume and set the flag.
    window.Dialogs.FileChoices.push_back([&] {
      window.Dialogs.FileChoices.push_back([&] {
        secondIntakeAsked = true;
        return QStringList();
      });
      window.List()->topLevelItem(0)->setSelected(true);
      window.Child<QPushButton>("ButtonConvert")->click();
      window.Child<QPushButton>("ButtonRemove")->click();
      window.Child<QPushButton>("ButtonClear")->click();
      window.Child<QPushButton>("ButtonAddFile")->click();
      return QStringList{Clip("mp3_only")};
    });
    window.Child<QPushButton>("ButtonAddFile")->click();
    // The queued second choice is never taken, so the nested Add Files opened no dialog.
    QVERIFY(!secondIntakeAsked);
    QVERIFY(!window.Form.Converting());
    QVERIFY(window.Dialogs.Shown.isEmpty());
    // Two rows mean the selected row survived Remove and Clear, and the mp3 from the first dialog
    // was still added.
    QCOMPARE(window.Rows(), 2);
  }

  void profileChangeRefillsTheSettingsAndTheOutputColumn() {
    TWindowUnderTest window;
    window.AddThroughDialog({Clip("avi_mpeg4_mp3"), Clip("mp3_only")});
    window.Pick("ComboOutputFormat", "MP3 - Mpeg Layer3 Audio (*.mp3)");
    QCOMPARE(window.Child<QComboBox>("ComboAudioCodec")->currentText(), "mp3");
    QCOMPARE(window.Child<QComboBox>("ComboAudioBitrate")->currentText(), "192 Kbps");
    // The MP3 profile leaves the video codec list empty rather than keeping the previous entries.
    QCOMPARE(window.Child<QComboBox>("ComboVideoCodec")->count(), 0);
    QCOMPARE(window.Cell(0, ColumnOutput), "MP3");
    QCOMPARE(window.Cell(1, ColumnOutput), "MP3");

    // A separator is refused: the previous profile stays selected, with its settings and key.
    auto* format = window.Child<QComboBox>("ComboOutputFormat");
    format->setCurrentIndex(28);
    // setCurrentIndex alone does not emit activated, which Qt sends only for user choices, so the
    // signal is emitted by hand to act like a pick from the list.
    emit format->activated(28);
    QCOMPARE(format->currentText(), "MP3 - Mpeg Layer3 Audio (*.mp3)");
    QCOMPARE(window.Child<QComboBox>("ComboAudioCodec")->currentText(), "mp3");
    // The Output cell keeps "MP3", so a refused choice also leaves the rows' key untouched.
    QCOMPARE(window.Cell(0, ColumnOutput), "MP3");

    // The list's visible rows follow the options dialog's spin box at once.
    window.Options.SpinEdit1->setValue(40);
    // No other step is needed between the spin box change and the list's visible row count.
    QCOMPARE(format->maxVisibleItems(), 40);
  }

  void droppedFilesAreAddedThroughTheIntake() {
    TWindowUnderTest window;
    QMimeData data;
    testmedia::TTempFolder emptyFolder;
    data.setUrls({QUrl::fromLocalFile(Clip("avi_mpeg4_mp3")),
                  QUrl::fromLocalFile(QString::fromStdString(emptyFolder.Path().string()))});
    QWidget* viewport = window.List()->viewport();
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &enter);
    // The drop is sent only after the enter event was accepted, as a real drag would only drop on
    // a target that accepted it.
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &drop);
    // QTRY_COMPARE polls until the count matches or times out, because the drop may finish its
    // intake after sendEvent returns.
    QTRY_COMPARE(window.Rows(), 1);  // the empty folder brings nothing
    QCOMPARE(window.Cell(0, ColumnVideoSize), "160x120");
    // A dropped file gets the same probe and the same Output cell as one chosen in the dialog.
    QCOMPARE(window.Cell(0, ColumnOutput), "3GP");
  }

  void listCommands() {
    TWindowUnderTest window;
    window.AddThroughDialog({Clip("avi_mpeg4_mp3"), Clip("mp3_only"), Clip("wav_s16")});
    window.Child<QAction>("UncheckAllItems1")->trigger();
    for (int row = 0; row < 3; ++row) QCOMPARE(window.List()->topLevelItem(row)->checkState(0), Qt::Unchecked);
    window.Child<QAction>("CheckAllItems1")->trigger();
    for (int row = 0; row < 3; ++row) QCOMPARE(window.List()->topLevelItem(row)->checkState(0), Qt::Checked);
    // The Delete key removes the selected rows, as "Remove" does.
    window.List()->setFocus();
    window.List()->topLevelItem(1)->setSelected(true);
    QTest::keyClick(window.List(), Qt::Key_Delete);
    QCOMPARE(window.Rows(), 2);
    // With the mp3 row removed, the wav moves up from row 2 to row 1.
    QCOMPARE(window.Cell(1, ColumnFileName), Clip("wav_s16"));
    window.Child<QAction>("ClearAllItems1")->trigger();
    QCOMPARE(window.Rows(), 0);
  }

  // Files named on the window program's command line, as the desktop's "Open with" passes them.
  void commandLineFiles() {
    const TProgramArguments parsed =
        ParseProgramArguments({"clip.avi", "--screenshot", "shot.png", "/media/b.mp4", "--screenshot"});
    // Relative names become absolute against the current folder, and an absolute path is kept as
    // given. "--screenshot" takes "shot.png" as its value, but the last one has no value after it,
    // so it is kept as a file name.
    QCOMPARE(parsed.Files, QStringList({QDir::current().absoluteFilePath("clip.avi"), "/media/b.mp4",
                                        QDir::current().absoluteFilePath("--screenshot")}));
    QCOMPARE(parsed.Screenshot, "shot.png");
  }

  void browsingSetsTheOutputFolder() {
    TWindowUnderTest window;
    window.Dialogs.FolderChoices.push_back("/tmp");
    window.Child<QPushButton>("ButtonBrowseForFolder")->click();
    QCOMPARE(window.Dialogs.LastFolderHeadline, "Choose the required output directory below :");
    QCOMPARE(window.Child<QLineEdit>("EditOutputFolder")->text(), "/tmp");
    // Cancelled: the folder stays.
    window.Child<QPushButton>("ButtonBrowseForFolder")->click();
    QCOMPARE(window.Child<QLineEdit>("EditOutputFolder")->text(), "/tmp");
  }
};

// QTEST_MAIN creates the application and runs each private slot as a test. The moc include is
// needed because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(MainWindowTest)
#include "MainWindowTest.moc"
