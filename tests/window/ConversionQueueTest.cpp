// The conversion queue on the real window: real jobs of generated clips run on the component's worker
// thread, their events reach the window's thread, and the timer walks the checked rows.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QtTest>

extern "C" {
#include <libavutil/frame.h>
}

#include "ClipProbe.h"
#include "RunFixture.h"

class ConversionQueueTest : public QObject {
  Q_OBJECT

 private slots:
  void checkedRowsAreConvertedOneAfterAnother() {
    TRun run;
    run.AddThroughDialog({Clip("avi_mpeg4_mp3"), Clip("mp4_h264_aac"), Clip("mpg_mpeg2_mp2")});
    run.Check(1, false);
    run.Convert();
    QVERIFY(run.Form.Converting());
    QVERIFY(!run.Child<QPushButton>("ButtonConvert")->isEnabled());
    QVERIFY(!run.Child<QMenu>("File1")->menuAction()->isEnabled());
    QVERIFY(!run.Child<QAction>("Exit1")->isEnabled());
    QVERIFY(run.Child<QPushButton>("ButtonStopConvert")->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(run.Count(Completed) == 1, RunTimeoutMs);
    QCOMPARE(run.Cell(0, ColumnProgress), "Done");
    QCOMPARE(run.Cell(1, ColumnProgress), "");
    QCOMPARE(run.Cell(2, ColumnProgress), "Done");
    QVERIFY(run.Cell(0, ColumnFrames).toInt() > 0);
    QVERIFY(QFileInfo(run.OutputFile("mpeg4_mp3.avi")).size() > 0);
    QVERIFY(!QFileInfo::exists(run.OutputFile("h264_aac.avi")));
    QVERIFY(QFileInfo(run.OutputFile("mpeg2_mp2.avi")).size() > 0);
    QVERIFY(run.RunOver());
    QVERIFY(run.Child<QPushButton>("ButtonConvert")->isEnabled());
    QVERIFY(run.Child<QAction>("Exit1")->isEnabled());
    QCOMPARE(run.Child<QProgressBar>("ProgressBar1")->value(), 0);
    QCOMPARE(run.Child<QLabel>("StatusPanel2")->text(), "");  // no time left when idle
    QCOMPARE(run.Form.Vorlan().JobCount(), 0);

    // A late progress report of 150 ms of 100 shows 100%, and frame -1 a blank.
    run.Form.Vorlan().OnProgress(0, -1, 0, 150, 0.0f, 0.0f, 4321, 100);
    QTRY_COMPARE(run.Cell(2, ColumnProgress), "100%");
    QCOMPARE(run.Cell(2, ColumnFrames), " ");
    QCOMPARE(run.Child<QLabel>("StatusPanel1")->text(), "File Size : 4321 Bytes");
  }

  void noRowCheckedEndsAtOnce() {
    TRun run;
    run.AddThroughDialog({Clip("avi_mpeg4_mp3"), Clip("mp3_only")});
    run.Check(0, false);
    run.Check(1, false);
    run.Convert();
    // The run says that it had nothing to do rather than that it completed.
    QTRY_VERIFY_WITH_TIMEOUT(run.Count("No file is checked.") == 1, 5000);
    QCOMPARE(run.Count(Completed), 0);
    QVERIFY(run.RunOver());
    QCOMPARE(run.Cell(0, ColumnProgress), "");
    QCOMPARE(run.Cell(1, ColumnProgress), "");
  }

  void lastRowUncheckedEndsAfterTheCheckedOne() {
    TRun run;
    run.AddThroughDialog({Clip("avi_mpeg4_mp3"), Clip("mp3_only")});
    run.Check(1, false);
    run.Convert();
    QTRY_VERIFY_WITH_TIMEOUT(run.Count(Completed) == 1, RunTimeoutMs);
    QCOMPARE(run.Cell(0, ColumnProgress), "Done");
    QCOMPARE(run.Cell(1, ColumnProgress), "");
    QCOMPARE(run.Count(Completed), 1);
  }

  // A row the engine refuses shows "Fail" with the reason as its tool tip; the run goes on, and a
  // refused last row ends it at once, with a warning that counts the failures.
  void refusedInputsFailAndTheQueueGoesOn() {
    TRun run;
    run.AddThroughDialog({NotMediaFile(), Clip("avi_mpeg4_mp3"), NotMediaFile("notes.avi")});
    run.Convert();
    QTRY_VERIFY_WITH_TIMEOUT(run.Count(Completed + "\n1 done, 2 failed") == 1, RunTimeoutMs);
    QVERIFY(run.Dialogs.Shown.last().Warning);
    QCOMPARE(run.Dialogs.Shown.last().Caption, "Information");
    QCOMPARE(run.Cell(0, ColumnProgress), "Fail");
    QVERIFY(run.Tip(0, ColumnProgress).contains("notes.mp4"));
    QCOMPARE(run.Cell(1, ColumnProgress), "Done");
    QCOMPARE(run.Tip(1, ColumnProgress), "");
    QCOMPARE(run.Cell(2, ColumnProgress), "Fail");
    QVERIFY(run.RunOver());
  }

  // An output folder where no file can be created (even by root): every row fails at its output.
  void refusedOutputsFailAndTheQueueGoesOn() {
    TRun run;
    run.AddThroughDialog({Clip("avi_mpeg4_mp3"), Clip("wav_s16")});
    run.Child<QLineEdit>("EditOutputFolder")->setText("/proc");
    run.Convert();
    QTRY_VERIFY_WITH_TIMEOUT(run.Count(Completed + "\n0 done, 2 failed") == 1, RunTimeoutMs);
    QCOMPARE(run.Cell(0, ColumnProgress), "Fail");
    QCOMPARE(run.Cell(1, ColumnProgress), "Fail");
    QVERIFY(!run.Tip(0, ColumnProgress).isEmpty());
  }

  void convertChecksTheListAndTheFolder() {
    TRun run;
    run.Convert();
    QCOMPARE(run.Dialogs.Texts(), QStringList{"Please Add Files To Convert!"});
    QCOMPARE(run.Dialogs.Shown[0].Caption, "Information");
    run.AddThroughDialog({Clip("avi_mpeg4_mp3")});
    run.Child<QLineEdit>("EditOutputFolder")->setText("");
    run.Convert();
    QCOMPARE(run.Dialogs.Texts().last(), "Please select an output folder!");
    QCOMPARE(run.Dialogs.LastFolderHeadline, "Choose the required output directory below :");
    run.Child<QLineEdit>("EditOutputFolder")->setText("/no/such/folder");
    run.Convert();
    QCOMPARE(run.Dialogs.Texts().last(),
             "The output folder \"/no/such/folder\"\ndoes not exist or has been deleted!\n"
             "Please choose a new output folder.");
    QVERIFY(!run.Form.Converting());
  }

  // Stop answered No: the job is paused while the question is open, then goes on. Stop answered Yes:
  // the row ends "Abort", the controls come back and no completion message follows.
  void stopAnsweredNoThenYes() {
    TRun run;
    run.UseSlowProfile();
    run.AddThroughDialog({LongClip(), Clip("avi_mpeg4_mp3")});
    QVERIFY(run.ConvertUntilFramesShow(0));
    bool heldStill = false;
    run.Dialogs.Answers.push_back([&] {
      QTest::qWait(400);  // the worker reaches its pause point; reports already sent arrive
      const QString frames = run.Cell(0, ColumnFrames);
      QTest::qWait(600);
      heldStill = run.Cell(0, ColumnFrames) == frames;
      return false;
    });
    run.Child<QPushButton>("ButtonStopSmall")->click();
    QVERIFY(heldStill);
    QVERIFY(run.Form.Converting());
    const int framesAfterNo = run.Cell(0, ColumnFrames).toInt();
    QTRY_VERIFY_WITH_TIMEOUT(run.Cell(0, ColumnFrames).toInt() > framesAfterNo, RunTimeoutMs);

    run.Dialogs.Answers.push_back([] { return true; });
    run.Child<QPushButton>("ButtonStopConvert")->click();
    QCOMPARE(run.Dialogs.Texts().count("Stop all conversions?"), 2);
    QCOMPARE(run.Dialogs.Shown.last().Caption, "Confirmation");
    QVERIFY(run.Child<QPushButton>("ButtonConvert")->isEnabled());
    QTRY_COMPARE_WITH_TIMEOUT(run.Cell(0, ColumnProgress), "Abort", RunTimeoutMs);
    QTest::qWait(500);
    QCOMPARE(run.Cell(1, ColumnProgress), "");
    QCOMPARE(run.Count(Completed), 0);
    QVERIFY(run.RunOver());
    QVERIFY(QFileInfo(run.OutputFile("long.mp4")).size() > 0);  // the stopped output was finished
  }

  // Stop in the gap between two jobs asks nothing and ends the run.
  void stopBetweenTwoJobsEndsTheRunWithoutAQuestion() {
    TRun run;
    run.AddThroughDialog({Clip("avi_mpeg4_mp3"), Clip("mp4_h264_aac")});
    QObject::connect(run.List(), &QTreeWidget::itemChanged, run.List(), [&run](QTreeWidgetItem* item, int column) {
      if (column == ColumnProgress && item->text(column) == "Done") run.Child<QPushButton>("ButtonStopConvert")->click();
    });
    run.Convert();
    QTRY_COMPARE_WITH_TIMEOUT(run.Cell(0, ColumnProgress), "Done", RunTimeoutMs);
    QTest::qWait(500);
    QVERIFY(run.RunOver());
    QVERIFY(run.Dialogs.Shown.isEmpty());
    QCOMPARE(run.Cell(1, ColumnProgress), "");
    QCOMPARE(run.Dialogs.Unscripted, 0);
  }

  // Closing during a run asks as the stop button does. No: the run goes on. Yes: the output is
  // finished as an aborted one, playable, and the window closes.
  void closingDuringARunAsks() {
    TRun run;
    run.UseSlowProfile();
    run.AddThroughDialog({LongClip()});
    QVERIFY(run.ConvertUntilFramesShow(0));
    run.Dialogs.Answers.push_back([] { return false; });
    QVERIFY(!run.Form.close());
    QCOMPARE(run.Dialogs.Texts().last(), "Stop all conversions?");
    QVERIFY(run.Form.isVisible());
    QVERIFY(run.Form.Converting());
    const int framesAfterNo = run.Cell(0, ColumnFrames).toInt();
    QTRY_VERIFY_WITH_TIMEOUT(run.Cell(0, ColumnFrames).toInt() > framesAfterNo, RunTimeoutMs);

    run.Dialogs.Answers.push_back([] { return true; });
    QVERIFY(run.Form.close());
    QVERIFY(!run.Form.isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(!run.Form.Vorlan().JobsEnding(), RunTimeoutMs);
    const std::string output = run.OutputFile("long.mp4").toStdString();
    const testmedia::TProbedFile probed = testmedia::ProbeFile(output);
    QCOMPARE(QString::fromStdString(probed.Error), QString());
    QVERIFY(probed.FirstStream(AVMEDIA_TYPE_VIDEO) >= 0);
    QVERIFY(testmedia::DecodeVideoFrames(output, [](const AVFrame&) {}) > 0);
    QCOMPARE(run.Dialogs.Unscripted, 0);
  }

  // The time left appears after the first progress report and counts the checked rows still to come;
  // a queued file of unknown length makes it unknown.
  void timeLeftOfTheWholeRun() {
    TRun run;
    run.UseSlowProfile();
    run.AddThroughDialog({LongClip(), Clip("avi_mpeg4_mp3")});
    auto* timeLeft = run.Child<QLabel>("StatusPanel2");
    QCOMPARE(timeLeft->text(), "");
    run.Convert();
    QTRY_VERIFY_WITH_TIMEOUT(timeLeft->text().startsWith("Time left: 0"), RunTimeoutMs);
    run.List()->topLevelItem(1)->setData(ColumnFileName, Qt::UserRole, DurationUnknown);
    QTRY_COMPARE_WITH_TIMEOUT(timeLeft->text(), "Time left: unknown", RunTimeoutMs);
    run.Dialogs.Answers.push_back([] { return true; });
    run.Child<QPushButton>("ButtonStopConvert")->click();
    QCOMPARE(timeLeft->text(), "");
  }

  // With overwriting on, an output named as another listed input gets a numbered name instead.
  void overwritingNeverWritesAListedInput() {
    TRun run;
    run.Options.CheckBoxOverWrite->setChecked(true);
    const QString folder = QString::fromStdString(run.Output.Path().string());
    const QString mp4 = folder + "/clip.mp4";
    const QString avi = folder + "/clip.avi";
    QVERIFY(QFile::copy(Clip("mp4_h264_aac"), mp4));
    QVERIFY(QFile::copy(Clip("avi_mpeg4_mp3"), avi));
    const QByteArray aviBefore = [&] { QFile f(avi); f.open(QIODevice::ReadOnly); return f.readAll(); }();
    run.AddThroughDialog({mp4, avi});
    run.Convert();
    QTRY_VERIFY_WITH_TIMEOUT(run.Count(Completed) == 1, RunTimeoutMs);
    QCOMPARE(run.Cell(0, ColumnProgress), "Done");
    QCOMPARE(run.Cell(1, ColumnProgress), "Done");
    QFile after(avi);
    QVERIFY(after.open(QIODevice::ReadOnly));
    QCOMPARE(after.readAll(), aviBefore);
    QVERIFY(QFileInfo(folder + "/clip-1.avi").size() > 0);
  }

  // The list's row carries the probed display shape into the job: a 16:9 picture in 4:3 pixels
  // stays 16:9, and with "LetterBox" it gets black bands inside a 4:3 device frame.
  void theRowsShapeAndTheLetterBoxReachTheJob() {
    TRun run;
    run.AddThroughDialog({Clip("avi_wide_pal")});
    run.Convert();
    QTRY_VERIFY_WITH_TIMEOUT(run.Count(Completed) == 1, RunTimeoutMs);
    QCOMPARE(run.Cell(0, ColumnProgress), "Done");
    testmedia::TProbedFile probed = testmedia::ProbeFile(run.OutputFile("wide_pal.avi").toStdString());
    QVERIFY(probed.FirstStream(AVMEDIA_TYPE_VIDEO) >= 0);
    QVERIFY(std::abs(probed.Streams[probed.FirstStream(AVMEDIA_TYPE_VIDEO)].DisplayAspect() - 16.0 / 9.0) < 0.018);

    run.Pick("ComboOutputFormat", "Apple TV H264 (320 x 240) (*.mp4)");
    run.Pick("ComboLetterBox", "LetterBox");
    run.Check(0, true);
    run.Convert();
    QTRY_VERIFY_WITH_TIMEOUT(run.Count(Completed) == 2, RunTimeoutMs);
    QCOMPARE(run.Cell(0, ColumnProgress), "Done");
    const std::string letterBoxed = run.OutputFile("wide_pal.mp4").toStdString();
    probed = testmedia::ProbeFile(letterBoxed);
    QVERIFY(probed.FirstStream(AVMEDIA_TYPE_VIDEO) >= 0);
    const testmedia::TProbedStream& video = probed.Streams[probed.FirstStream(AVMEDIA_TYPE_VIDEO)];
    QCOMPARE(video.Width, 320);
    QCOMPARE(video.Height, 240);
    QVERIFY(std::abs(video.DisplayAspect() - 4.0 / 3.0) < 0.014);
    // The bands are black (16) above and below the picture, whose right part is the bright ramp.
    int topLuma = -1, middleLuma = -1;
    testmedia::DecodeVideoFrames(letterBoxed, [&](const AVFrame& frame) {
      if (topLuma >= 0) return;
      topLuma = frame.data[0][10 * frame.linesize[0] + 300];
      middleLuma = frame.data[0][120 * frame.linesize[0] + 300];
    });
    QVERIFY(topLuma >= 0 && topLuma < 30);
    QVERIFY(middleLuma > 100);
  }

  // "Copy" greys the settings that do not act on a copied stream and gives them back with another
  // codec, also after a run; the job copies the streams as they are, whatever the greyed volume and
  // zoom show; a copy the output cannot hold is encoded, and the row's tool tip says so.
  void copyGreysTheIdleSettingsAndCopiesTheStreams() {
    TRun run;
    run.Pick("ComboOutputFormat", "MOV - QuickTime Video (*.mov)");
    const QStringList video = {"ComboVideoSize", "ComboVideoBitrate", "ComboVideoFramerate", "ComboAspectRatio",
                               "ComboLetterBox"};
    const QStringList audio = {"ComboAudioBitrate", "ComboAudioChannels", "ComboSamplingRate", "TrackBar1",
                               "LabelVolume"};
    auto enabled = [&](const QStringList& names) {
      QStringList states;
      for (const QString& name : names)
        states << name + (run.Child<QWidget>(qPrintable(name))->isEnabled() ? " on" : " off");
      return states.join(", ");
    };
    auto all = [](const QStringList& names, const char* state) {
      QStringList states;
      for (const QString& name : names) states << name + " " + state;
      return states.join(", ");
    };
    QCOMPARE(enabled(video), all(video, "on"));
    QCOMPARE(enabled(audio), all(audio, "on"));
    run.Pick("ComboVideoCodec", "Copy");
    QCOMPARE(enabled(video), all(video, "off"));
    QCOMPARE(enabled(audio), all(audio, "on"));
    run.Pick("ComboAudioCodec", "Copy");
    QCOMPARE(enabled(audio), all(audio, "off"));
    run.Pick("ComboVideoCodec", "MPEG4");
    QCOMPARE(enabled(video), all(video, "on"));
    run.Pick("ComboVideoCodec", "Copy");
    QVERIFY(run.Child<QWidget>("ComboVideoCodec")->isEnabled());
    // Set before "Copy" greyed them, they would scale, pad and change the volume of an encoded stream.
    run.Child<QSlider>("TrackBar1")->setValue(10);
    run.Child<QComboBox>("ComboLetterBox")->setCurrentIndex(1);
    run.Child<QComboBox>("ComboAspectRatio")->setCurrentIndex(2);

    run.AddThroughDialog({Clip("mp4_h264_aac")});
    run.Convert();
    QCOMPARE(enabled(video), all(video, "off"));
    QVERIFY(!run.Child<QWidget>("ComboVideoCodec")->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(run.Count(Completed) == 1, RunTimeoutMs);
    QCOMPARE(run.Cell(0, ColumnProgress), "Done");
    QCOMPARE(run.Tip(0, ColumnProgress), "");
    QCOMPARE(enabled(video), all(video, "off"));
    QCOMPARE(enabled(audio), all(audio, "off"));
    QVERIFY(run.Child<QWidget>("ComboVideoCodec")->isEnabled());
    const testmedia::TProbedFile source = testmedia::ProbeFile(testmedia::CatalogueClip("mp4_h264_aac"));
    const testmedia::TProbedFile copied = testmedia::ProbeFile(run.OutputFile("h264_aac.mov").toStdString());
    QCOMPARE(copied.Error, std::string());
    QCOMPARE(copied.Streams.size(), source.Streams.size());
    for (size_t s = 0; s < source.Streams.size(); ++s) {
      QCOMPARE(copied.Streams[s].CodecName, source.Streams[s].CodecName);
      QCOMPARE(copied.Streams[s].Width, source.Streams[s].Width);
      QCOMPARE(copied.Streams[s].Height, source.Streams[s].Height);
      QCOMPARE(copied.Streams[s].PacketCount, source.Streams[s].PacketCount);
    }

    run.Pick("ComboOutputFormat", "FLV - Flash Video (*.flv)");
    QCOMPARE(enabled(video), all(video, "on"));
    run.Pick("ComboVideoCodec", "Copy");
    run.AddThroughDialog({Clip("mpg_mpeg2_mp2")});
    run.Check(0, false);
    run.Convert();
    QTRY_VERIFY_WITH_TIMEOUT(run.Count(Completed) == 2, RunTimeoutMs);
    QCOMPARE(run.Cell(1, ColumnProgress), "Done");
    QCOMPARE(run.Tip(1, ColumnProgress),
             "Video: mpeg2video cannot be stored in FLV as it is; encoded with the profile's codec");
    const testmedia::TProbedFile encoded = testmedia::ProbeFile(run.OutputFile("mpeg2_mp2.flv").toStdString());
    QVERIFY(encoded.FirstStream(AVMEDIA_TYPE_VIDEO) >= 0);
    QCOMPARE(encoded.Streams[encoded.FirstStream(AVMEDIA_TYPE_VIDEO)].CodecName, std::string("flv1"));
  }
};

QTEST_MAIN(ConversionQueueTest)
#include "ConversionQueueTest.moc"
