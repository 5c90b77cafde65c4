// Several files converted at once on the real window: real jobs of generated clips, each on its own
// worker thread, their events reaching their own rows; the outputs are those of one file at a time.
#include <QAction>
#include <QComboBox>
#include <QCryptographicHash>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
}

#include "ClipProbe.h"
#include "EncodePipeline.h"
#include "RunFixture.h"

namespace {

// "Auto", or a number of files at once. A number past the CPUs here is offered to the dialog first:
// the run then converts as many at once as there are CPUs.
void ConvertAtOnce(TRun& run, const QString& count) {
  QComboBox* combo = run.Options.ComboSimultaneousConversions;
  if (combo->findText(count) < 0) combo->addItem(count, count.toInt());
  combo->setCurrentText(count);
}

// What decoding a file gives: its pictures (all three planes of 4:2:0 ones) and its samples.
QString DecodedDigest(const QString& path) {
  QCryptographicHash pictures(QCryptographicHash::Sha1);
  const int count = testmedia::DecodeVideoFrames(path.toStdString(), [&pictures](const AVFrame& frame) {
    const bool chroma = frame.format == AV_PIX_FMT_YUV420P;
    for (int plane = 0; plane < (chroma ? 3 : 1); ++plane) {
      const int width = plane == 0 ? frame.width : (frame.width + 1) / 2;
      const int height = plane == 0 ? frame.height : (frame.height + 1) / 2;
      for (int y = 0; y < height; ++y)
        pictures.addData(QByteArrayView(frame.data[plane] + y * frame.linesize[plane], width));
    }
  });
  const testmedia::TDecodedAudio sound = testmedia::DecodeAudioSamples(path.toStdString());
  const QByteArray samples =
      QCryptographicHash::hash(QByteArrayView(reinterpret_cast<const char*>(sound.Samples.data()),
                                              qsizetype(sound.Samples.size() * sizeof(int16_t))),
                               QCryptographicHash::Sha1);
  return QString("%1 pictures %2, %3 samples %4")
      .arg(count)
      .arg(QString(pictures.result().toHex()))
      .arg(sound.Samples.size())
      .arg(QString(samples.toHex()));
}

// The long clip under another name, so that several rows convert long files at once.
QStringList LongClips(const testmedia::TTempFolder& folder, int count) {
  QStringList clips;
  for (int n = 1; n <= count; ++n) {
    const QString path = QString::fromStdString(folder.File("long" + std::to_string(n) + ".avi"));
    if (!QFile::exists(path) && !QFile::copy(LongClip(), path)) qFatal("copying the long clip");
    clips << path;
  }
  return clips;
}

// The most jobs the window converted at once during a run, sampled every few milliseconds.
class TJobsWatch {
 public:
  explicit TJobsWatch(TForm1& form) {
    QObject::connect(&FTimer, &QTimer::timeout, &FTimer, [this, &form] { Most = std::max(Most, form.ConvertingJobs()); });
    FTimer.start(5);
  }
  int Most = 0;

 private:
  QTimer FTimer;
};

}  // namespace

class SimultaneousRunTest : public QObject {
  Q_OBJECT

 private slots:
  // Five rows of different kinds converted two and three at once give the pictures and samples that
  // one at a time gives; every row ends "Done" with its own frame count, and the run ends once.
  void sameOutputsAsOneAtATime() {
    const QStringList clips = {Clip("avi_mpeg4_mp3"), Clip("mp4_h264_aac"), Clip("mpg_mpeg2_mp2"), Clip("wav_s16"),
                               Clip("mp3_only")};
    const QStringList outputs = {"mpeg4_mp3.avi", "h264_aac.avi", "mpeg2_mp2.avi", "tone.avi", "tone-1.avi"};
    QMap<QString, QStringList> digests;
    for (const QString count : {"1", "2", "3"}) {
      TRun run;
      ConvertAtOnce(run, count);
      run.AddThroughDialog(clips);
      TJobsWatch watch(run.Form);
      run.Convert();
      QTRY_VERIFY_WITH_TIMEOUT(run.Count(Completed) == 1, RunTimeoutMs);
      QCOMPARE(run.Dialogs.Shown.size(), 1);
      // Never more than asked, nor more than the CPUs here.
      QVERIFY2(watch.Most <= std::min(count.toInt(), AvailableCpuCount()), qPrintable(QString::number(watch.Most)));
      QVERIFY(run.RunOver());
      QCOMPARE(run.Form.Vorlan().JobCount(), 0);
      QCOMPARE(run.Child<QProgressBar>("ProgressBar1")->value(), 0);
      for (int row = 0; row < clips.size(); ++row) {
        QCOMPARE(run.Cell(row, ColumnProgress), "Done");
        // The pictures' count on the rows with pictures, a blank on the others.
        QCOMPARE(run.Cell(row, ColumnFrames).toInt() > 0, row < 3);
        digests[count] << DecodedDigest(run.OutputFile(outputs[row]));
      }
      // No row was started twice: its output would be there twice, numbered.
      QStringList written = QDir(QString::fromStdString(run.Output.Path().string())).entryList(QDir::Files);
      written.sort();
      QStringList expected = outputs;
      expected.sort();
      QCOMPARE(written, expected);
    }
    QCOMPARE(digests["2"], digests["1"]);
    QCOMPARE(digests["3"], digests["1"]);
  }

  // A refused input among the rows fails alone, also as the last row while others still convert; an
  // unchecked row is left as it is; the run ends once, after its last job.
  void rowsEndInTheirStates_data() {
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<int>("unchecked");
    QTest::addColumn<QStringList>("states");
    QTest::newRow("refused in the middle")
        << QStringList{Clip("avi_mpeg4_mp3"), NotMediaFile(), Clip("mpg_mpeg2_mp2"), Clip("wav_s16"), Clip("mp3_only")}
        << 3 << QStringList{"Done", "Fail", "Done", "", "Done"};
    // The long clip still converts when the last row is refused.
    QTest::newRow("refused last")
        << QStringList{Clip("avi_mpeg4_mp3"), LongClip(), Clip("wav_s16"), Clip("mp3_only"), NotMediaFile()} << 2
        << QStringList{"Done", "Done", "", "Done", "Fail"};
  }

  void rowsEndInTheirStates() {
    QFETCH(QStringList, files);
    QFETCH(int, unchecked);
    QFETCH(QStringList, states);
    TRun run;
    ConvertAtOnce(run, "2");
    run.AddThroughDialog(files);
    run.Check(unchecked, false);
    run.Convert();
    QTRY_VERIFY_WITH_TIMEOUT(run.Count(Completed + "\n3 done, 1 failed") == 1, RunTimeoutMs);
    QTest::qWait(300);
    QCOMPARE(run.Dialogs.Shown.size(), 1);
    for (int row = 0; row < states.size(); ++row) QCOMPARE(run.Cell(row, ColumnProgress), states[row]);
    QVERIFY(run.Tip(files.indexOf(NotMediaFile()), ColumnProgress).contains("notes.mp4"));
    QVERIFY(QFileInfo(run.OutputFile("tone.avi")).size() > 0);  // the unchecked row's name was not taken
    QVERIFY(!QFileInfo::exists(run.OutputFile("tone-1.avi")));
    QVERIFY(run.RunOver());
    QCOMPARE(run.Form.Vorlan().JobCount(), 0);
  }

  // Stop asks once and holds every converting job while it asks; No lets them all go on. Yes ends
  // each one "Abort", with its output finished, and no further row starts.
  void stopPausesAllThenAbortsAll() {
    testmedia::TTempFolder inputs;
    TRun run;
    run.UseSlowProfile();
    ConvertAtOnce(run, "2");
    run.AddThroughDialog(LongClips(inputs, 3));
    run.Convert();
    QTRY_VERIFY_WITH_TIMEOUT(!run.Cell(0, ColumnFrames).isEmpty() && !run.Cell(1, ColumnFrames).isEmpty(),
                             RunTimeoutMs);
    QCOMPARE(run.Form.ConvertingJobs(), 2);
    QCOMPARE(run.Cell(2, ColumnFrames), "");
    SaveScreenshot(run, "two-files-at-once.png");

    bool heldStill = false;
    run.Dialogs.Answers.push_back([&] {
      QTest::qWait(400);  // the workers reach their pause points; reports already sent arrive
      const QString frames = run.Cell(0, ColumnFrames) + "/" + run.Cell(1, ColumnFrames);
      QTest::qWait(600);
      heldStill = run.Cell(0, ColumnFrames) + "/" + run.Cell(1, ColumnFrames) == frames;
      return false;
    });
    run.Child<QPushButton>("ButtonStopConvert")->click();
    QVERIFY(heldStill);
    QCOMPARE(run.Dialogs.Texts().count("Stop all conversions?"), 1);
    const int first = run.Cell(0, ColumnFrames).toInt(), second = run.Cell(1, ColumnFrames).toInt();
    QTRY_VERIFY_WITH_TIMEOUT(run.Cell(0, ColumnFrames).toInt() > first && run.Cell(1, ColumnFrames).toInt() > second,
                             RunTimeoutMs);

    run.Dialogs.Answers.push_back([] { return true; });
    run.Child<QPushButton>("ButtonStopConvert")->click();
    QCOMPARE(run.Dialogs.Texts().count("Stop all conversions?"), 2);
    QVERIFY(run.RunOver());
    QTRY_VERIFY_WITH_TIMEOUT(run.Cell(0, ColumnProgress) == "Abort" && run.Cell(1, ColumnProgress) == "Abort",
                             RunTimeoutMs);
    QTRY_VERIFY_WITH_TIMEOUT(!run.Form.Vorlan().JobsEnding(), RunTimeoutMs);
    QTest::qWait(300);
    QCOMPARE(run.Cell(2, ColumnProgress), "");
    QCOMPARE(run.Cell(2, ColumnFrames), "");
    QCOMPARE(run.Count(Completed), 0);
    QVERIFY(run.RunOver());
    for (const QString name : {"long1.mp4", "long2.mp4"})
      QVERIFY(testmedia::DecodeVideoFrames(run.OutputFile(name).toStdString(), [](const AVFrame&) {}) > 0);
    QVERIFY(!QFileInfo::exists(run.OutputFile("long3.mp4")));
    QCOMPARE(run.Dialogs.Unscripted, 0);
  }

  // "Skip This File" stops the file of the row it was asked for; the other goes on and the next row
  // takes the freed place.
  void skipActsOnItsRow() {
    testmedia::TTempFolder inputs;
    TRun run;
    run.UseSlowProfile();
    ConvertAtOnce(run, "2");
    run.AddThroughDialog(LongClips(inputs, 2) << Clip("avi_mpeg4_mp3"));
    run.Convert();
    QTRY_VERIFY_WITH_TIMEOUT(!run.Cell(0, ColumnFrames).isEmpty() && !run.Cell(1, ColumnFrames).isEmpty(),
                             RunTimeoutMs);
    QTreeWidget* list = run.List();
    emit list->customContextMenuRequested(list->visualItemRect(list->topLevelItem(1)).center());
    auto* popup = run.Child<QMenu>("PopupConverting");
    QTRY_VERIFY(popup->isVisible());
    QVERIFY(run.Child<QAction>("SkipThisFile1")->isEnabled());
    run.Child<QAction>("SkipThisFile1")->trigger();
    popup->hide();
    QTRY_COMPARE_WITH_TIMEOUT(run.Cell(1, ColumnProgress), "Abort", RunTimeoutMs);
    QTRY_COMPARE_WITH_TIMEOUT(run.Cell(2, ColumnProgress), "Done", RunTimeoutMs);
    QVERIFY(run.Cell(0, ColumnProgress).endsWith("%"));  // still converting
    QVERIFY(run.Form.Converting());

    // Asked on a row that converts nothing, the popup skips nothing.
    emit list->customContextMenuRequested(list->visualItemRect(list->topLevelItem(2)).center());
    QTRY_VERIFY(popup->isVisible());
    QVERIFY(!run.Child<QAction>("SkipThisFile1")->isEnabled());
    popup->hide();

    run.Dialogs.Answers.push_back([] { return true; });
    run.Child<QPushButton>("ButtonStopConvert")->click();
    QTRY_COMPARE_WITH_TIMEOUT(run.Cell(0, ColumnProgress), "Abort", RunTimeoutMs);
    QCOMPARE(run.Cell(1, ColumnProgress), "Abort");
    QCOMPARE(run.Cell(2, ColumnProgress), "Done");
    QCOMPARE(run.Count(Completed), 0);
  }

  // Inputs called alike, from several folders and with another extension, converted at once beside
  // an output of that name that is already there: each gets an output of its own, none is replaced.
  void sameNamedInputsNeverShareAnOutput() {
    testmedia::TTempFolder a, b, c;
    // Told apart by their outputs: pictures and sound, pictures alone (10 or 25 of them), sound alone.
    const QStringList inputs = {QString::fromStdString(a.File("clip.avi")), QString::fromStdString(b.File("clip.avi")),
                                QString::fromStdString(c.File("clip.avi")), QString::fromStdString(a.File("clip.wav"))};
    QVERIFY(QFile::copy(Clip("avi_mpeg4_mp3"), inputs[0]));
    QVERIFY(QFile::copy(Clip("avi_square"), inputs[1]));
    QVERIFY(QFile::copy(Clip("avi_odd_size"), inputs[2]));
    QVERIFY(QFile::copy(Clip("wav_s16"), inputs[3]));
    auto kind = [](const QString& path) {
      const testmedia::TProbedFile probed = testmedia::ProbeFile(path.toStdString());
      const int pictures = testmedia::DecodeVideoFrames(path.toStdString(), [](const AVFrame&) {});
      // In tens: the conversion may add a picture at the end.
      return QString("%1 tens of pictures, %2 sound")
          .arg(std::max(pictures, 0) / 10)
          .arg(probed.CountStreams(AVMEDIA_TYPE_AUDIO));
    };
    TRun run;
    ConvertAtOnce(run, "3");
    const QString existing = run.OutputFile("clip.avi");
    {
      QFile file(existing);
      QVERIFY(file.open(QIODevice::WriteOnly));
      file.write("kept as it is");
    }
    run.AddThroughDialog(inputs);
    run.Convert();
    QTRY_VERIFY_WITH_TIMEOUT(run.Count(Completed) == 1, RunTimeoutMs);
    QSet<QString> outputs;
    for (int row = 0; row < inputs.size(); ++row) {
      QCOMPARE(run.Cell(row, ColumnProgress), "Done");
      const QString output = run.List()->topLevelItem(row)->data(ColumnOutput, Qt::UserRole).toString();
      QVERIFY2(output != existing, qPrintable(output));
      outputs << output;
      QCOMPARE(kind(output), kind(inputs[row]));  // the row's own input's
    }
    QCOMPARE(outputs.size(), inputs.size());
    QFile kept(existing);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), QByteArray("kept as it is"));
  }

  // "Auto" never converts more files at once than the CPUs the process may use.
  void autoNeverMoreJobsThanCpus() {
    TRun run;
    ConvertAtOnce(run, "Auto");
    QCOMPARE(run.Options.SimultaneousConversions(), 0);
    run.AddThroughDialog({Clip("wav_s16"), Clip("mp3_only"), Clip("wav_mono"), Clip("avi_mpeg4_mp3"),
                          Clip("mpg_mpeg2_mp2")});
    TJobsWatch watch(run.Form);
    run.Convert();
    QTRY_VERIFY_WITH_TIMEOUT(run.Count(Completed) == 1, RunTimeoutMs);
    for (int row = 0; row < run.Rows(); ++row) QCOMPARE(run.Cell(row, ColumnProgress), "Done");
    QVERIFY(watch.Most >= 1);
    QVERIFY2(watch.Most <= AvailableCpuCount(), qPrintable(QString::number(watch.Most)));
  }

 private:
  // The window as it is now, where the build keeps its pictures.
  static void SaveScreenshot(TRun& run, const QString& name) {
    const QString folder = qEnvironmentVariable("CLIPVANE_SCREENSHOTS");
    if (folder.isEmpty()) return;
    QDir().mkpath(folder);
    QVERIFY(run.Form.grab().save(folder + "/" + name, "PNG"));
  }
};

QTEST_MAIN(SimultaneousRunTest)
#include "SimultaneousRunTest.moc"
