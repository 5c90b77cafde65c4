// Runs of the real window that must lose no file and hide no failure: files arriving during a run,
// outputs of one name, events of a job that ends after the list changed, a refused start, a window
// that stays responsive while a stopped job ends, closing during an intake, and what the window
// reports (the end of a run, the status bar, "Error" rows, column widths).
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QtTest>

#include "RunFixture.h"

namespace {

QByteArray Contents(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A file the probe opens that has neither video nor sound: subtitles only.
QString SubtitleOnlyFile() {
  static testmedia::TTempFolder folder;
  static const QString path = [] {
    const std::string file = folder.File("subtitles.mkv");
    const std::string error = testmedia::WriteClip(file, {.SubtitleEncoder = "subrip"});
    if (!error.empty()) qFatal("writing the subtitle file: %s", error.c_str());
    return QString::fromStdString(file);
  }();
  return path;
}

}  // namespace

class RunSafetyTest : public QObject {
  Q_OBJECT

 private slots:
  // Overwriting on, output folder = input folder: clip.avi dropped while clip.mp4 waits for its turn
  // is not converted in this run, is listed after it, and is not written over by clip.mp4's output.
  void aFileArrivingBetweenRowsWaitsForTheEndOfTheRun() {
    TRun run;
    run.Options.CheckBoxOverWrite->setChecked(true);
    const QString folder = QString::fromStdString(run.Output.Path().string());
    run.Child<QLineEdit>("EditOutputFolder")->setText(folder);
    const QString mp4 = folder + "/clip.mp4";
    const QString avi = folder + "/clip.avi";
    QVERIFY(QFile::copy(Clip("mp4_h264_aac"), mp4));
    QVERIFY(QFile::copy(Clip("avi_mpeg4_mp3"), avi));
    const QByteArray aviBefore = Contents(avi);
    run.AddThroughDialog({Clip("wav_s16"), mp4});
    bool droppedBetweenRows = false;
    QObject::connect(run.List(), &QTreeWidget::itemChanged, run.List(), [&](QTreeWidgetItem* item, int column) {
      if (column != ColumnProgress || item->text(column) != "Done" || droppedBetweenRows) return;
      droppedBetweenRows = !run.Form.Converting();
      run.Form.AddFiles({avi});
    });
    run.Convert();
    QTRY_VERIFY_WITH_TIMEOUT(run.Count(Completed) == 1, RunTimeoutMs);
    QVERIFY(droppedBetweenRows);
    QCOMPARE(Contents(avi), aviBefore);
    QCOMPARE(run.Cell(1, ColumnProgress), "Done");
    QVERIFY(QFileInfo(folder + "/clip-1.avi").size() > 0);
    // Listed once the run is over, ready for the next one; the run's results stay in view.
    QTRY_COMPARE(run.Rows(), 3);
    QCOMPARE(run.Cell(2, ColumnFileName), avi);
    QCOMPARE(run.Cell(2, ColumnProgress), "");
    QCOMPARE(run.Cell(0, ColumnProgress), "Done");
    QCOMPARE(run.Cell(1, ColumnProgress), "Done");
  }

  // a/clip.avi and b/clip.mp4 with overwriting on both become out/clip.avi: the second gets a
  // numbered name instead of replacing the first.
  void twoInputsOfOneNameGiveTwoOutputs() {
    TRun run;
    run.Options.CheckBoxOverWrite->setChecked(true);
    testmedia::TTempFolder inputs;
    QDir(QString::fromStdString(inputs.Path().string())).mkpath("a");
    QDir(QString::fromStdString(inputs.Path().string())).mkpath("b");
    const QString first = QString::fromStdString(inputs.File("a/clip.avi"));
    const QString second = QString::fromStdString(inputs.File("b/clip.mp4"));
    QVERIFY(QFile::copy(Clip("avi_mpeg4_mp3"), first));
    QVERIFY(QFile::copy(Clip("mp4_h264_aac"), second));
    run.AddThroughDialog({first, second});
    run.Convert();
    QTRY_VERIFY_WITH_TIMEOUT(run.Count(Completed) == 1, RunTimeoutMs);
    QCOMPARE(run.Cell(0, ColumnProgress), "Done");
    QCOMPARE(run.Cell(1, ColumnProgress), "Done");
    QVERIFY(QFileInfo(run.OutputFile("clip.avi")).size() > 0);
    QVERIFY(QFileInfo(run.OutputFile("clip-1.avi")).size() > 0);
  }

  // After "Stop all conversions?" → Yes the stopped job still ends; removing a row meanwhile (an
  // earlier one, which shifts the rows, or the stopped one itself) leaves every other row as it was.
  void removeAfterAStopTouchesNoOtherRow_data() {
    QTest::addColumn<int>("removed");
    QTest::newRow("an earlier row") << 0;
    QTest::newRow("the stopped row") << 1;
  }
  void removeAfterAStopTouchesNoOtherRow() {
    QFETCH(int, removed);
    TRun run;
    run.UseSlowProfile();
    run.AddThroughDialog({Clip("wav_s16"), LongClip(), Clip("mp3_only")});
    QVERIFY(run.ConvertUntilFramesShow(1));
    run.Dialogs.Answers.push_back([] { return true; });
    run.Child<QPushButton>("ButtonStopConvert")->click();
    QVERIFY(run.RunOver());
    run.List()->clearSelection();
    run.List()->topLevelItem(removed)->setSelected(true);
    run.Child<QPushButton>("ButtonRemove")->click();
    QCOMPARE(run.Rows(), 2);
    QTRY_VERIFY_WITH_TIMEOUT(!run.Form.Vorlan().JobsEnding(), RunTimeoutMs);
    QTest::qWait(300);  // the ending job's last events arrive
    if (removed == 0) {
      QCOMPARE(run.Cell(0, ColumnFileName), LongClip());
      QCOMPARE(run.Cell(0, ColumnProgress), "Abort");
    } else {
      QCOMPARE(run.Cell(0, ColumnProgress), "Done");
    }
    QCOMPARE(run.Cell(1, ColumnFileName), Clip("mp3_only"));
    QCOMPARE(run.Cell(1, ColumnProgress), "");
    QCOMPARE(run.Cell(1, ColumnFrames), "");
  }

  // A job whose start is refused (its output could not be set up, so the engine has no output file
  // to start with) ends its row "Fail" with the reason; the next row runs.
  void aRefusedStartFailsAndTheNextRowRuns() {
    TRun run;
    run.AddThroughDialog({Clip("avi_mpeg4_mp3"), Clip("mpg_mpeg2_mp2")});
    // A bit rate that is not a number makes the job builder fail after the input was added.
    auto* bitrate = run.Child<QComboBox>("ComboVideoBitrate");
    const QString goodRate = bitrate->currentText();
    run.Form.Model().ComboVideoBitrate.Items.push_back("fast Kbps");
    bitrate->addItem("fast Kbps");
    bitrate->setCurrentIndex(bitrate->count() - 1);
    QObject::connect(run.List(), &QTreeWidget::itemChanged, run.List(), [&](QTreeWidgetItem* item, int column) {
      if (column == ColumnProgress && item->text(column) == "Fail") bitrate->setCurrentIndex(bitrate->findText(goodRate));
    });
    run.Convert();
    QTRY_VERIFY_WITH_TIMEOUT(run.Count(Completed + "\n1 done, 1 failed") == 1, RunTimeoutMs);
    QCOMPARE(run.Count("Fail to add file to list!"), 1);
    QCOMPARE(run.Cell(0, ColumnProgress), "Fail");
    QVERIFY(!run.Tip(0, ColumnProgress).isEmpty());
    QCOMPARE(run.Cell(1, ColumnProgress), "Done");
    QVERIFY(run.RunOver());
    QVERIFY(run.Child<QPushButton>("ButtonConvert")->isEnabled());
  }

  // While a stopped job ends, the window's thread does not wait for it: a call queued before "Clear
  // All" (which drops the jobs) is answered within 100 ms.
  void theWindowAnswersWhileAStoppedJobEnds() {
    TRun run;
    run.UseSlowProfile();
    run.AddThroughDialog({LongClip()});
    QVERIFY(run.ConvertUntilFramesShow(0));
    run.Dialogs.Answers.push_back([] { return true; });
    run.Child<QPushButton>("ButtonStopConvert")->click();
    QVERIFY(run.Form.Vorlan().JobsEnding());
    QElapsedTimer clock;
    qint64 answeredMs = -1;
    clock.start();
    QMetaObject::invokeMethod(&run.Form, [&] { answeredMs = clock.elapsed(); }, Qt::QueuedConnection);
    run.Child<QPushButton>("ButtonClear")->click();
    QTRY_VERIFY_WITH_TIMEOUT(answeredMs >= 0, 5000);
    QVERIFY2(answeredMs < 100, qPrintable(QString("answered after %1 ms").arg(answeredMs)));
    QCOMPARE(run.Rows(), 0);
    // A new run waits for the stopped job's end before it writes anything.
    run.AddThroughDialog({LongClip()});
    run.Pick("ComboOutputFormat", "AVI - Audio Video Interleave (*.avi)");
    run.Convert();
    QTRY_VERIFY_WITH_TIMEOUT(!run.Form.Vorlan().JobsEnding(), RunTimeoutMs);
    run.Dialogs.Answers.push_back([] { return true; });
    QTRY_VERIFY_WITH_TIMEOUT(!run.Cell(0, ColumnFrames).isEmpty(), RunTimeoutMs);
    run.Child<QPushButton>("ButtonStopConvert")->click();
    QTRY_COMPARE_WITH_TIMEOUT(run.Cell(0, ColumnProgress), "Abort", RunTimeoutMs);
  }

  // Closing during an intake ends it after the file being probed; the window closes.
  void closingDuringAnIntakeEndsIt() {
    TRun run;
    QTimer::singleShot(0, &run.Form, [&run] { run.Form.close(); });
    QStringList files;
    for (int i = 0; i < 20; ++i) files << Clip("avi_mpeg4_mp3");
    run.AddThroughDialog(files);
    QVERIFY(!run.Form.isVisible());
    QVERIFY(run.Rows() < files.size());
    QVERIFY(!run.Form.AddingFiles());
  }

  // Panel 0 says which file converts ("Converting 2 of 2: name"), then "Ready"; the output size and
  // the time left are cleared at the end of a run and on "Clear All".
  void theStatusBarSaysWhatHappens() {
    TRun run;
    run.AddThroughDialog({Clip("avi_mpeg4_mp3"), Clip("wav_s16"), Clip("mp4_h264_aac")});
    run.Check(1, false);
    auto* panel0 = run.Child<QLabel>("StatusPanel0");
    auto* panel1 = run.Child<QLabel>("StatusPanel1");
    auto* panel2 = run.Child<QLabel>("StatusPanel2");
    QCOMPARE(panel0->text(), "Ready");
    QStringList seen;
    QObject::connect(run.List(), &QTreeWidget::itemChanged, run.List(), [&](QTreeWidgetItem*, int) {
      if (!seen.contains(panel0->text())) seen << panel0->text();
    });
    run.Convert();
    QTRY_VERIFY_WITH_TIMEOUT(run.Count(Completed) == 1, RunTimeoutMs);
    QVERIFY2(seen.contains("Converting 1 of 2: mpeg4_mp3.avi"), qPrintable(seen.join(" | ")));
    QVERIFY2(seen.contains("Converting 2 of 2: h264_aac.mp4"), qPrintable(seen.join(" | ")));
    QCOMPARE(panel0->text(), "Ready");
    QCOMPARE(panel1->text(), "");
    QCOMPARE(panel2->text(), "");
    // A late report of a finished job shows a size; "Clear All" takes it away.
    panel1->setText("File Size : 1 Bytes");
    run.Child<QPushButton>("ButtonClear")->click();
    QCOMPARE(panel1->text(), "");
  }

  // An "Error" of the intake belongs to the file: it keeps its state and reason when more files are
  // added and when a run starts. A file with neither video nor sound is such an "Error".
  void errorRowsKeepTheirState() {
    TRun run;
    run.AddThroughDialog({NotMediaFile(), SubtitleOnlyFile()});
    QCOMPARE(run.Cell(0, ColumnProgress), "Error");
    QVERIFY(run.Tip(0, ColumnProgress).contains("notes.mp4"));
    QCOMPARE(run.Cell(1, ColumnProgress), "Error");
    QVERIFY2(run.Tip(1, ColumnProgress).contains("neither a video nor an audio stream"),
             qPrintable(run.Tip(1, ColumnProgress)));
    QCOMPARE(run.Cell(1, ColumnDuration), "");
    run.AddThroughDialog({Clip("avi_mpeg4_mp3")});
    run.Check(0, false);
    run.Check(1, false);
    for (int row : {0, 1}) QCOMPARE(run.Cell(row, ColumnProgress), "Error");
    run.Convert();
    QTRY_VERIFY_WITH_TIMEOUT(run.Count(Completed) == 1, RunTimeoutMs);
    QCOMPARE(run.Cell(0, ColumnProgress), "Error");
    QVERIFY(run.Tip(0, ColumnProgress).contains("notes.mp4"));
    QCOMPARE(run.Cell(1, ColumnProgress), "Error");
    QCOMPARE(run.Cell(2, ColumnProgress), "Done");
  }

  // Sound an hour after the pictures, which the engine moves to the start: the list shows the length
  // converted, the row's percentage moves, and the time left is seconds, not hours. (The clip is
  // short enough for the probe to reach the sound's first packet.)
  void streamsFarApartShowTheirRealLength() {
    TRun run;  // binds the media libraries
    testmedia::TTempFolder folder;
    const std::string clip = folder.File("apart.mkv");
    QCOMPARE(QString::fromStdString(testmedia::WriteClip(
                 clip, {.VideoEncoder = "mpeg4", .Width = 320, .Height = 240, .AudioEncoder = "libmp3lame",
                        .AudioStartSeconds = 3600, .DurationSeconds = 4})),
             QString());
    run.UseSlowProfile();
    run.AddThroughDialog({QString::fromStdString(clip)});
    QCOMPARE(run.Cell(0, ColumnDuration), "00:00:04");
    auto* timeLeft = run.Child<QLabel>("StatusPanel2");
    QStringList timesLeft, percentages;
    QObject::connect(run.List(), &QTreeWidget::itemChanged, run.List(), [&](QTreeWidgetItem* item, int column) {
      if (column == ColumnProgress && item->text(column).endsWith('%')) percentages << item->text(column);
      if (!timeLeft->text().isEmpty() && !timesLeft.contains(timeLeft->text())) timesLeft << timeLeft->text();
    });
    run.Convert();
    QTRY_VERIFY_WITH_TIMEOUT(run.Count(Completed) == 1, RunTimeoutMs);
    QCOMPARE(run.Cell(0, ColumnProgress), "Done");
    QVERIFY2(std::any_of(percentages.begin(), percentages.end(), [](const QString& p) { return p != "0%"; }),
             qPrintable(percentages.join(" ")));
    QVERIFY(!timesLeft.isEmpty());
    for (const QString& text : timesLeft) QVERIFY2(text.startsWith("Time left: 00:0"), qPrintable(text));
  }

  // Every column after the file name is as wide as its longest text, at least as designed.
  void columnsFitTheirTexts() {
    TRun run;
    run.AddThroughDialog({Clip("avi_mpeg4_mp3")});
    run.List()->topLevelItem(0)->setText(ColumnDuration, "1000:00:03");
    run.List()->topLevelItem(0)->setText(ColumnFrameRate, "Unknown");
    run.AddThroughDialog({NotMediaFile()});
    const QFontMetrics metrics(run.List()->font());
    for (int column = ColumnVideoSize; column < ColumnHidden; ++column) {
      QVERIFY(run.List()->columnWidth(column) >= DesignColumnWidths[column]);
      for (int row = 0; row < run.Rows(); ++row) {
        const QString text = run.Cell(row, column);
        QVERIFY2(run.List()->columnWidth(column) >= metrics.horizontalAdvance(text) + 6,
                 qPrintable(QString("column %1: %2").arg(column).arg(text)));
      }
    }
  }
};

QTEST_MAIN(RunSafetyTest)
#include "RunSafetyTest.moc"
