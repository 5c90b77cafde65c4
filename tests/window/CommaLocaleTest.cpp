// The window program under a German locale, whose decimal separator is a comma: numbers the engine and
// the media libraries read ("29.97", "12.5", "1.3333") must still be read with a point.
#include <langinfo.h>
#include <locale.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>
#include <cstdlib>

#include "ClipCatalogue.h"
#include "ClipProbe.h"
#include "FFmpeg.h"
#include "WindowFixture.h"

namespace {

constexpr const char* CommaLocale = "de_DE.UTF-8";

// Makes the German locale available to this process: the system's when it has one, otherwise one
// compiled here from the system's locale sources (the "locales" package) into a temporary folder.
bool PrepareCommaLocale(testmedia::TTempFolder& folder) {
  if (locale_t probe = newlocale(LC_ALL_MASK, CommaLocale, nullptr)) {
    freelocale(probe);
    return true;
  }
  const std::string target = folder.File(CommaLocale);
  const std::string command = "localedef -i de_DE -f UTF-8 '" + target + "' 2>/dev/null";
  if (std::system(command.c_str()) != 0) return false;
  setenv("LOCPATH", folder.Path().c_str(), 1);
  return true;
}

}  // namespace

class CommaLocaleTest : public QObject {
  Q_OBJECT

 private slots:
  // The environment really asks for a decimal comma: the toolkit took the German locale for the
  // process, and that locale's separator is a comma.
  void theEnvironmentHasADecimalComma() {
    QVERIFY(QString(setlocale(LC_CTYPE, nullptr)).startsWith("de_DE"));
    locale_t german = newlocale(LC_ALL_MASK, CommaLocale, nullptr);
    QVERIFY(german);
    QCOMPARE(QString(nl_langinfo_l(RADIXCHAR, german)), ",");
    QCOMPARE(strtod_l("29.97", nullptr, german), 29.0);
    freelocale(german);
  }

  void numbersAreStillReadWithAPoint() {
    QCOMPARE(QString(setlocale(LC_NUMERIC, nullptr)), "C");
    QCOMPARE(std::strtod("29.97", nullptr), 29.97);
    TWindowUnderTest window;  // binds the media libraries
    AVRational rate{};
    QCOMPARE(av::av_parse_video_rate(&rate, "12.5"), 0);
    QCOMPARE(rate.num * 2, rate.den * 25);
    TCustomFFmpeg engine;
    engine.PrepareJob();
    engine.SetOption("r", "12.5");
    engine.SetOption("aspect", "1.3333");
    QCOMPARE(engine.FFrameRate.Num * 2, engine.FFrameRate.Den * 25);
    QVERIFY(std::abs(engine.FFrameAspectRatio - 1.3333f) < 1e-4f);
    engine.FreeFileState();
  }

  // A whole conversion through the window, with a frame rate written with a decimal point ("25.0
  // fps", which a comma locale would cut at the point and refuse) and a 4:3 aspect ratio.
  void aConversionThroughTheWindow() {
    TWindowUnderTest window;
    testmedia::TTempFolder output;
    window.Child<QLineEdit>("EditOutputFolder")->setText(QString::fromStdString(output.Path().string()));
    window.Pick("ComboOutputFormat", "MPEG-1 Movie (*.mpg)");
    window.Pick("ComboVideoFramerate", "25.0 fps");
    window.Pick("ComboAspectRatio", "4:3 (Standard");
    window.AddThroughDialog({QString::fromStdString(testmedia::CatalogueClip("avi_mpeg4_mp3"))});
    window.Child<QPushButton>("ButtonConvert")->click();
    QTRY_VERIFY_WITH_TIMEOUT(window.Dialogs.Texts().contains("All Conversions Completed"), 60000);
    QCOMPARE(window.Cell(0, ColumnProgress), "Done");
    const testmedia::TProbedFile probed = testmedia::ProbeFile(output.File("mpeg4_mp3.mpg"));
    const int video = probed.FirstStream(AVMEDIA_TYPE_VIDEO);
    QVERIFY(video >= 0);
    QCOMPARE(probed.Streams[video].FrameRate.num, probed.Streams[video].FrameRate.den * 25);
  }
};

int main(int argc, char** argv) {
  testmedia::TTempFolder localeFolder;
  if (!PrepareCommaLocale(localeFolder)) {
    std::fprintf(stderr, "no German locale can be made here (localedef and the locale sources are needed)\n");
    return 1;
  }
  setenv("LC_ALL", CommaLocale, 1);
  setenv("LANG", CommaLocale, 1);
  QApplication application(argc, argv);  // takes the process locale from the environment
  KeepNumbersInCLocale();
  CommaLocaleTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "CommaLocaleTest.moc"
