// The real window set up for runs: generated clips, an output folder of its own and the quickest
// profile to encode, with helpers to start a run and to see how it went.
#pragma once

#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "ClipCatalogue.h"
#include "ClipWriter.h"
#include "WindowFixture.h"

constexpr int RunTimeoutMs = 120000;
inline const QString Completed = "All Conversions Completed";

inline QString Clip(const char* name) { return QString::fromStdString(testmedia::CatalogueClip(name)); }

class TRun : public TWindowUnderTest {
 public:
  TRun() {
    Child<QLineEdit>("EditOutputFolder")->setText(QString::fromStdString(Output.Path().string()));
    // The quickest profile to encode keeps the runs short.
    Pick("ComboOutputFormat", "AVI - Audio Video Interleave (*.avi)");
  }
  // A profile slow enough (H.264 at 1280x720) that a long clip is still converting when a test acts.
  void UseSlowProfile() { Pick("ComboOutputFormat", "Apple TV H264 (1280 x 720) (*.mp4)"); }
  QString OutputFile(const QString& name) { return QString::fromStdString(Output.File(name.toStdString())); }
  void Convert() { Child<QPushButton>("ButtonConvert")->click(); }
  // Starts the run and waits until `row` shows its first frames: its file is converting.
  bool ConvertUntilFramesShow(int row) {
    Convert();
    return QTest::qWaitFor([&] { return !Cell(row, ColumnFrames).isEmpty(); }, RunTimeoutMs);
  }
  bool RunOver() { return !Form.Converting() && !Child<QTimer>("TimerConvertAgain")->isActive(); }
  int Count(const QString& text) { return Dialogs.Texts().count(text); }

  testmedia::TTempFolder Output;
};
