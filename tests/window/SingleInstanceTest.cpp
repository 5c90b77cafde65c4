// One window per user: the real program, started while a window runs, hands its files to that window
// and ends with status 0; a socket left by a window that was killed does not stop the next one.
#include <QLineEdit>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QtTest>

#include "SingleInstance.h"
#include "WindowFixture.h"

namespace {

QString Clip(const char* name) { return QString::fromStdString(testmedia::CatalogueClip(name)); }

// Starts the real program with the arguments, in the folder; it shares this test's sockets folder.
std::unique_ptr<QProcess> StartProgram(const QStringList& arguments, const QString& folder = QString()) {
  auto program = std::make_unique<QProcess>();
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("QT_QPA_PLATFORM", "offscreen");
  environment.insert("ASAN_OPTIONS", "detect_leaks=0");
  program->setProcessEnvironment(environment);
  program->setProcessChannelMode(QProcess::ForwardedErrorChannel);
  if (!folder.isEmpty()) program->setWorkingDirectory(folder);
  program->start(CLIPVANE_PROGRAM, arguments);
  return program;
}

// Waits, with this thread's events running (the window answers meanwhile), for the program's end.
int ExitCode(QProcess& program) {
  if (program.state() != QProcess::NotRunning) {
    QSignalSpy finished(&program, &QProcess::finished);
    if (!finished.wait(120000)) return -1;
  }
  return program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1;
}

bool SomeoneAnswers() {
  QLocalSocket socket;
  socket.connectToServer(TSingleInstance::SocketName());
  return socket.waitForConnected(200);
}

}  // namespace

class SingleInstanceTest : public QObject {
  Q_OBJECT
  QTemporaryDir FSockets;

 private slots:
  void initTestCase() {
    QVERIFY(FSockets.isValid());
    qputenv("XDG_RUNTIME_DIR", FSockets.path().toUtf8());
    QVERIFY(TSingleInstance::SocketName().startsWith(FSockets.path() + "/clipvane"));
  }

  // Two later starts of the real program: each ends with status 0 and its files are in the window's
  // list (a name relative to its folder made absolute, a folder's media files, nothing twice).
  void laterStartsHandTheirFilesToTheWindow() {
    TWindowUnderTest window;
    window.AddThroughDialog({Clip("avi_mpeg4_mp3")});
    TSingleInstance instance;
    QVERIFY(instance.Listen([&window](const QStringList& files) { TakeHandedOverFiles(window.Form, files); }));
    // A second listener finds the window answering and stays out.
    TSingleInstance other;
    QVERIFY(!other.Listen([](const QStringList&) {}));

    const QFileInfo mp3(Clip("mp3_only"));
    auto second = StartProgram({mp3.fileName()}, mp3.path());
    QCOMPARE(ExitCode(*second), 0);
    QTRY_COMPARE(window.Rows(), 2);
    QCOMPARE(window.Cell(1, ColumnFileName), mp3.absoluteFilePath());

    testmedia::TTempFolder folder;
    const QString wav = QString::fromStdString(folder.File("tone.wav"));
    QVERIFY(QFile::copy(Clip("wav_s16"), wav));
    auto third = StartProgram({QString::fromStdString(folder.Path().string()), Clip("avi_mpeg4_mp3")});
    QCOMPARE(ExitCode(*third), 0);
    QTRY_COMPARE(window.Rows(), 3);
    QCOMPARE(window.Cell(2, ColumnFileName), wav);
    QTRY_COMPARE(window.Form.statusBar()->currentMessage(), "1 file already in the list was skipped");

    // A start without files only brings the window forward.
    auto fourth = StartProgram({});
    QCOMPARE(ExitCode(*fourth), 0);
    QTest::qWait(200);
    QCOMPARE(window.Rows(), 3);
  }

  // Files handed over during a run wait for its end, then go through the intake.
  void filesArrivingDuringARunWait() {
    TWindowUnderTest window;
    testmedia::TTempFolder output;
    window.Child<QLineEdit>("EditOutputFolder")->setText(QString::fromStdString(output.Path().string()));
    window.Pick("ComboOutputFormat", "Apple TV H264 (1280 x 720) (*.mp4)");  // slow: still converting below
    window.AddThroughDialog({LongClip()});
    TSingleInstance instance;
    QVERIFY(instance.Listen([&window](const QStringList& files) { TakeHandedOverFiles(window.Form, files); }));
    window.Child<QPushButton>("ButtonConvert")->click();
    QVERIFY(window.Form.Converting());
    auto later = StartProgram({Clip("mp3_only")});
    QCOMPARE(ExitCode(*later), 0);
    QTest::qWait(700);
    if (window.Form.RunActive()) QCOMPARE(window.Rows(), 1);  // listed only once the run is over
    window.Dialogs.Answers.push_back([] { return true; });
    window.Child<QPushButton>("ButtonStopConvert")->click();
    QTRY_COMPARE_WITH_TIMEOUT(window.Rows(), 2, 30000);
    QCOMPARE(window.Cell(1, ColumnFileName), Clip("mp3_only"));
  }

  // The real program is the first window; killed, it leaves its socket behind, and the next window
  // takes the socket over and receives the files of the start after it.
  void aStaleSocketIsTakenOver() {
    auto first = StartProgram({});
    QTRY_VERIFY_WITH_TIMEOUT(SomeoneAnswers(), 120000);
    QVERIFY(TSingleInstance::HandOver({Clip("wav_s16")}));
    first->kill();
    QVERIFY(first->waitForFinished(30000));
    QVERIFY(QFileInfo::exists(TSingleInstance::SocketName()));
    QVERIFY(!SomeoneAnswers());
    QVERIFY(!TSingleInstance::HandOver({Clip("wav_s16")}));

    TWindowUnderTest window;
    TSingleInstance instance;
    QVERIFY(instance.Listen([&window](const QStringList& files) { TakeHandedOverFiles(window.Form, files); }));
    auto later = StartProgram({Clip("mp3_only")});
    QCOMPARE(ExitCode(*later), 0);
    QTRY_COMPARE(window.Rows(), 1);
    QCOMPARE(window.Cell(0, ColumnFileName), Clip("mp3_only"));
  }
};

QTEST_MAIN(SingleInstanceTest)
#include "SingleInstanceTest.moc"
