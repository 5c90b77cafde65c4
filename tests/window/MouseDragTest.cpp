// The list's rows moved by a real mouse on an X server (Xvfb): xdotool presses, moves and releases the
// pointer as a user's hand would, so the drag goes through the toolkit's own drag-and-drop loop.
#include <QProcess>
#include <QtTest>

#include "RunFixture.h"

namespace {

// The screen point of a point of the list's viewport.
QPoint OnScreen(QTreeWidget* list, QPoint point) { return list->viewport()->mapToGlobal(point); }

// Presses the left button at `from`, moves in steps to `to` and releases it there. xdotool runs
// beside this process while its event loop (and the drag's own loop) goes on.
bool DragWithTheMouse(QPoint from, QPoint to) {
  QStringList steps{"mousemove", QString::number(from.x()), QString::number(from.y()), "sleep", "0.2",
                    "mousedown", "1", "sleep", "0.2"};
  constexpr int Moves = 8;
  for (int move = 1; move <= Moves; ++move) {
    const QPoint at = from + (to - from) * move / Moves;
    steps << "mousemove" << QString::number(at.x()) << QString::number(at.y()) << "sleep" << "0.1";
  }
  steps << "sleep" << "0.3" << "mouseup" << "1";
  QProcess xdotool;
  xdotool.start("xdotool", steps);
  if (!xdotool.waitForStarted(5000)) return false;
  QElapsedTimer waited;
  waited.start();
  while (xdotool.state() != QProcess::NotRunning && waited.elapsed() < 20000) QTest::qWait(20);
  return xdotool.exitStatus() == QProcess::NormalExit && xdotool.exitCode() == 0;
}

}  // namespace

class MouseDragTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { QCOMPARE(QGuiApplication::platformName(), "xcb"); }

  // The last row dragged onto the first comes first, and the list keeps all its rows; the run then
  // converts in the new order.
  void rowDraggedToTheTopConvertsFirst() {
    TRun run;
    const QString a = Clip("mp3_only"), b = Clip("wav_s16"), c = Clip("avi_mpeg4_mp3");
    run.AddThroughDialog({a, b, c});
    QTreeWidget* list = run.List();
    run.Form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&run.Form));

    const QRect first = list->visualItemRect(list->topLevelItem(0));
    const QRect last = list->visualItemRect(list->topLevelItem(2));
    QVERIFY(DragWithTheMouse(OnScreen(list, last.center()), OnScreen(list, first.topLeft() + QPoint(40, 2))));
    QTRY_COMPARE(run.Captions(), QStringList({c, a, b}));

    QStringList doneOrder;
    connect(list, &QTreeWidget::itemChanged, this, [&doneOrder](QTreeWidgetItem* row, int column) {
      if (column == ColumnProgress && row->text(column) == "Done") doneOrder << row->text(ColumnFileName);
    });
    run.Convert();
    QTRY_COMPARE_WITH_TIMEOUT(doneOrder, QStringList({c, a, b}), RunTimeoutMs);
  }
};

QTEST_MAIN(MouseDragTest)
#include "MouseDragTest.moc"
