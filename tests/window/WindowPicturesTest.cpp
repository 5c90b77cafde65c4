// Pictures of the window on a real X server (Xvfb), saved into $CLIPVANE_SCREENSHOTS for a person to
// look at: the window grown on a desktop with a long list, and the help window.
#include <QLineEdit>
#include <QTextBrowser>
#include <QtTest>

#include "HelpWindow.h"
#include "WindowFixture.h"

namespace {

// The pictures' folder comes from CLIPVANE_SCREENSHOTS; initTestCase below makes sure it is set,
// so a name never lands at the root.
QString Picture(const char* name) { return qEnvironmentVariable("CLIPVANE_SCREENSHOTS") + "/" + name; }

// The grab must be at least 400 pixels wide before it is written, so a window that was never laid
// out fails the test instead of leaving a tiny picture; mkpath also succeeds when the folder is
// already there.
bool Save(QWidget& widget, const char* name) {
  QDir().mkpath(qEnvironmentVariable("CLIPVANE_SCREENSHOTS"));
  const QImage image = widget.grab().toImage();
  return image.width() >= 400 && image.save(Picture(name), "PNG");
}

}  // namespace

class WindowPicturesTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    // Pictures are taken on a real X server only; an offscreen platform fails the whole program at
    // once.
    QCOMPARE(QGuiApplication::platformName(), "xcb");
    QVERIFY(!qEnvironmentVariable("CLIPVANE_SCREENSHOTS").isEmpty());
  }

  void grownWindowWithALongList() {
    testmedia::TTempFolder folder;
    const QString clips = QString::fromStdString(folder.Path().string()) + "/Summer holiday";
    QDir().mkpath(clips);
    const char* kinds[] = {"avi_mpeg4_mp3", "mp4_h264_aac", "mp3_only", "mpg_mpeg2_mp2", "wav_s16"};
    for (int copy = 1; copy <= 30; ++copy) {
      // copy % 5 cycles through the five kinds (copy 1 takes mp4_h264_aac, copy 5 avi_mpeg4_mp3),
      // and the "Day N" prefix keeps all 30 names distinct.
      const QString clip = QString::fromStdString(testmedia::CatalogueClip(kinds[copy % 5]));
      QVERIFY(QFile::copy(clip, QString("%1/Day %2 - %3").arg(clips).arg(copy).arg(QFileInfo(clip).fileName())));
    }
    TWindowUnderTest window;
    window.Form.resize(1280, 860);
    window.Form.AddFiles({clips});
    QCOMPARE(window.Rows(), 30);
    // The states are written by hand so the picture shows a finished and a converting row without
    // running a conversion.
    window.List()->topLevelItem(0)->setText(ColumnProgress, "Done");
    window.List()->topLevelItem(1)->setText(ColumnProgress, "42%");
    window.List()->topLevelItem(1)->setText(ColumnFrames, "1234");
    // Lets layout and painting settle before the grab.
    QTest::qWait(300);
    QVERIFY(Save(window.Form, "main-window-grown.png"));
  }

  void helpWindow() {
    TWindowUnderTest window;
    window.Child<QAction>("OpenHelpFile1")->trigger();
    THelpWindow& help = window.Form.HelpWindow();
    QVERIFY(QTest::qWaitForWindowExposed(&help));
    QVERIFY(help.Browser()->toPlainText().contains("Adding files"));
    QTest::qWait(300);
    QVERIFY(Save(help, "help-window.png"));
  }
};

QTEST_MAIN(WindowPicturesTest)
#include "WindowPicturesTest.moc"
