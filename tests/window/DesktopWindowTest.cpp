// The window's desktop habits on the real window (offscreen, on a 1600 x 1200 screen): growing and
// remembering its layout, the keyboard, the output-format list's separators and row count, the open
// dialog, folders and duplicates in the intake, skipping and reordering in the queue, a done row's
// output, the help window and the activity log.
#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QStyle>
#include <QStyleFactory>
#include <QTextBrowser>
#include <QTimer>
#include <QtTest>

#include "FileListView.h"
#include "FillComboOutputFormatPAS.h"
#include "HelpWindow.h"
#include "LogForm.h"
#include "OpenDialogFilter.h"
#include "RunFixture.h"
#include "UserDialogs.h"

namespace {

QString FolderOf(const testmedia::TTempFolder& folder) { return QString::fromStdString(folder.Path().string()); }

void CopyTo(const QString& from, const QString& to) {
  QDir().mkpath(QFileInfo(to).path());
  if (!QFile::copy(from, to)) qFatal("copying %s", qPrintable(to));
}

void WriteText(const QString& path) {
  QDir().mkpath(QFileInfo(path).path());
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write("not media\n") < 0) qFatal("writing %s", qPrintable(path));
}

// The messages that ended a run (with the run's counts after a failure or a skip).
int Completions(TRun& run) {
  int count = 0;
  for (const QString& text : run.Dialogs.Texts()) count += text.startsWith(Completed) ? 1 : 0;
  return count;
}

// Drags the list's rows, with the data the list gives a drag of them, onto a point of its viewport
// (enter, move, drop); true when the list took it.
bool DropRows(QTreeWidget* list, const QList<int>& rows, QPoint at) {
  QModelIndexList dragged;
  for (int row : rows) dragged << list->model()->index(row, 0);
  std::unique_ptr<QMimeData> data(list->model()->mimeData(dragged));
  if (TFileListView::DraggedRows(data.get()) != rows) qFatal("the drag does not carry the rows");
  QWidget* viewport = list->viewport();
  QDragEnterEvent enter(at, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(viewport, &enter);
  if (!enter.isAccepted()) return false;
  QDragMoveEvent move(at, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(viewport, &move);
  QDropEvent drop(QPointF(at), Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(viewport, &drop);
  return drop.isAccepted();
}

// Drops files and folders from a file manager onto the list.
void DropFiles(QTreeWidget* list, const QStringList& paths) {
  QMimeData data;
  QList<QUrl> urls;
  for (const QString& path : paths) urls << QUrl::fromLocalFile(path);
  data.setUrls(urls);
  QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(list->viewport(), &enter);
  QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(list->viewport(), &drop);
}

}  // namespace

// Stands in for the desktop's programs: records what the window asks it to open.
class TUrlRecorder : public QObject {
  Q_OBJECT
 public:
  QList<QUrl> Opened;
 public slots:
  void open(const QUrl& url) { Opened << url; }
};

class DesktopWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    QVERIFY2(QGuiApplication::primaryScreen()->availableGeometry().height() >= 1200,
             "the test's screen (offscreen-screen.json) is not in place");
  }

  // The window grows from the design's size; the list takes the height and the file-name column the
  // width. Size, position and column widths come back at the next start.
  void windowGrowsAndRemembersItsLayout() {
    QRect geometry;
    QList<int> widths;
    {
      TWindowUnderTest window;
      const QSize smallest = window.Form.minimumSize();
      QCOMPARE(window.Form.size(), smallest);
      QTreeWidget* list = window.List();
      const int nameWidth = list->columnWidth(ColumnFileName);
      const int listHeight = list->height();
      window.Form.resize(smallest + QSize(200, 150));
      QTRY_COMPARE(list->height(), listHeight + 150);
      QCOMPARE(list->columnWidth(ColumnFileName), nameWidth + 200);
      QCOMPARE(list->columnWidth(ColumnVideoSize), 90);
      // Smaller than the design's size it does not go.
      window.Form.resize(smallest - QSize(100, 100));
      QCOMPARE(window.Form.size(), smallest);
      window.Form.resize(smallest + QSize(300, 120));
      window.Form.move(60, 40);
      list->setColumnWidth(ColumnFrameRate, 123);
      QTRY_COMPARE(list->columnWidth(ColumnFileName), nameWidth + 300);
      geometry = window.Form.geometry();
      for (int column = 0; column < ColumnHidden; ++column) widths << list->columnWidth(column);
      QVERIFY(window.Form.close());
    }
    QSettings store;
    QVERIFY(!store.value("Window/Geometry").toByteArray().isEmpty());
    QCOMPARE(store.value("Window/Column Widths").toString().split(',').size(), int(ColumnHidden));

    TWindowUnderTest window(true);
    QCOMPARE(window.Form.geometry(), geometry);
    QTest::qWait(50);
    for (int column = 0; column < ColumnHidden; ++column) QCOMPARE(window.List()->columnWidth(column), widths[column]);
  }

  void tabOrderFollowsTheLayout() {
    TWindowUnderTest window;
    QStringList order;
    QWidget* start = window.List();
    QWidget* widget = start;
    do {
      if ((widget->focusPolicy() & Qt::TabFocus) && widget->isEnabled() && widget->isVisibleTo(&window.Form) &&
          widget->window() == &window.Form)
        order << widget->objectName();
      widget = widget->nextInFocusChain();
    } while (widget != start && order.size() < 100);
    QCOMPARE(order,
             QStringList({"ListView1",         "ButtonAddFile",      "ButtonRemove",          "ButtonClear",
                          "ButtonStopConvert", "ButtonConvert",      "ComboOutputFormat",     "ComboVideoCodec",
                          "ComboVideoSize",    "ComboVideoBitrate",  "ComboVideoFramerate",   "ComboAudioCodec",
                          "ComboAudioBitrate", "ComboAudioChannels", "ComboSamplingRate",     "ComboLetterBox",
                          "ComboAspectRatio",  "TrackBar1",          "ButtonBrowseForFolder", "ButtonStopSmall"}));
  }

  // Alt and a letter: F, O and H open the menus; each button has a letter of its own, and Alt+A adds
  // files.
  void keyboardMnemonics() {
    TWindowUnderTest window;
    QStringList titles;
    for (QAction* menu : window.Form.menuBar()->actions()) titles << menu->text();
    QCOMPARE(titles, QStringList({"&File", "&Options", "&Help"}));
    QList<QKeySequence> keys = {QKeySequence("Alt+F"), QKeySequence("Alt+O"), QKeySequence("Alt+H")};
    for (const char* name :
         {"ButtonAddFile", "ButtonRemove", "ButtonClear", "ButtonStopConvert", "ButtonConvert", "ButtonStopSmall"}) {
      const QKeySequence key = QKeySequence::mnemonic(window.Child<QPushButton>(name)->text());
      QVERIFY2(!key.isEmpty(), name);
      QVERIFY2(!keys.contains(key), name);
      keys << key;
    }
    QCOMPARE(QKeySequence::mnemonic(window.Child<QPushButton>("ButtonAddFile")->text()), QKeySequence("Alt+A"));
    // Labels that carry a letter take their control's focus with it; no letter is used twice.
    for (QLabel* label : window.Form.findChildren<QLabel*>()) {
      const QKeySequence key = QKeySequence::mnemonic(label->text());
      if (key.isEmpty()) continue;
      QVERIFY2(label->buddy() && !keys.contains(key), qPrintable(label->text()));
      keys << key;
    }
    QVERIFY(keys.contains(QKeySequence("Alt+Z")));

    window.Form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window.Form));
    window.Dialogs.FileChoices.push_back([] { return QStringList{Clip("avi_mpeg4_mp3")}; });
    QTest::keyClick(&window.Form, Qt::Key_A, Qt::AltModifier);
    QTRY_COMPARE(window.Rows(), 1);
  }

  // The arrow keys and the mouse wheel step over the separator lines of the output-format list.
  void separatorsAreSteppedOver() {
    TWindowUnderTest window;
    window.AddThroughDialog({Clip("avi_mpeg4_mp3")});
    auto* format = window.Child<QComboBox>("ComboOutputFormat");
    int separator = 1;
    while (!IsSeparator(format->itemText(separator).toStdString())) ++separator;
    QVERIFY(!qobject_cast<QStandardItemModel*>(format->model())->item(separator)->isEnabled());
    const QString before = format->itemText(separator - 1);
    const QString after = format->itemText(separator + 1);
    window.Pick("ComboOutputFormat", before);

    format->setFocus();
    QTest::keyClick(format, Qt::Key_Down);
    QCOMPARE(format->currentText(), after);
    QCOMPARE(window.Form.Model().ComboOutputFormat.ItemIndex, separator + 1);  // the profile was applied
    QCOMPARE(window.Cell(0, ColumnOutput), QString::fromStdString(window.Form.Model().CurrentFormatKey));
    QTest::keyClick(format, Qt::Key_Up);
    QCOMPARE(format->currentText(), before);

    const QPointF inside(5, 5);
    QWheelEvent down(inside, format->mapToGlobal(inside), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                     Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(format, &down);
    QCOMPARE(format->currentText(), after);
    QWheelEvent up(inside, format->mapToGlobal(inside), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                   Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(format, &up);
    QCOMPARE(format->currentText(), before);
  }

  // "Drop Down Items" is the number of rows the open list shows, in each style.
  void dropDownRowsInEveryStyle_data() {
    QTest::addColumn<QString>("style");
    QTest::newRow("Fusion") << "Fusion";
    QTest::newRow("Windows") << "Windows";
  }

  void dropDownRowsInEveryStyle() {
    QFETCH(QString, style);
    const QString previous = QApplication::style()->name();
    QApplication::setStyle(QStyleFactory::create(style));
    {
      TWindowUnderTest window;
      window.Options.SpinEdit1->setValue(30);
      auto* format = window.Child<QComboBox>("ComboOutputFormat");
      format->showPopup();
      QAbstractItemView* view = format->view();
      QTRY_VERIFY(view->isVisible());
      int shown = 0;
      for (int row = 0; row < format->count(); ++row)
        if (view->viewport()->rect().contains(view->visualRect(format->model()->index(row, 0)))) ++shown;
      format->hidePopup();
      QCOMPARE(shown, 30);
    }
    QApplication::setStyle(QStyleFactory::create(previous));
  }

  void captionsAreTheDesignsOwn() {
    TWindowUnderTest window;
    QCOMPARE(window.Options.windowTitle(), "Additional Options");
    window.Child<QPushButton>("ButtonConvert")->click();
    QCOMPARE(window.Dialogs.Shown.last().Caption, "Information");
  }

  // The design's 24 entries in order, "All Supported Files" with the other readable types, and "All
  // Files (*)" last; the real dialog gets them and opens where the last files were chosen.
  void openDialogFiltersAndFolder() {
    const QStringList filters = OpenDialogNameFilters();
    const auto design = OpenDialogFilters();
    QCOMPARE(filters.size(), int(design.size()) + 1);
    for (size_t entry = 0; entry < design.size(); ++entry)
      QVERIFY(filters[int(entry)].startsWith(QString(design[entry].Description) + " ("));
    QCOMPARE(filters.last(), "All Files (*) (*)");
    const QString all = filters.front();
    const QStringList patterns = all.mid(all.indexOf('(') + 1).chopped(1).split(' ');
    for (const char* type : {"avi", "mov", "mkv", "webm", "ogv", "oga", "opus", "flac", "m4a", "m4v", "ts", "m2ts",
                             "mts", "wv", "3g2", "mxf"})
      QVERIFY2(patterns.contains(QString("*.") + type), type);
    QCOMPARE(patterns.count("*.mp4"), 1);

    testmedia::TTempFolder folder;
    const QString chosen = FolderOf(folder) + "/clip.avi";
    CopyTo(Clip("avi_mpeg4_mp3"), chosen);
    {
      TWindowUnderTest window;
      window.AddThroughDialog({chosen});
      QCOMPARE(window.Dialogs.LastOpenFolder, "");
      window.AddThroughDialog({});
      QCOMPARE(window.Dialogs.LastOpenFolder, FolderOf(folder));
    }
    TWindowUnderTest window(true);
    window.AddThroughDialog({});
    QCOMPARE(window.Dialogs.LastOpenFolder, FolderOf(folder));

    // The desktop's dialog itself, answered from inside its own loop.
    QStringList shownFilters;
    QString shownFolder;
    QTimer::singleShot(200, [&] {
      if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
        shownFilters = dialog->nameFilters();
        shownFolder = dialog->directory().absolutePath();
        dialog->reject();
      }
    });
    TDesktopDialogs desktop;
    QVERIFY(desktop.ChooseFiles(&window.Form, FolderOf(folder)).isEmpty());
    QCOMPARE(shownFilters, filters);
    QCOMPARE(shownFolder, FolderOf(folder));
  }

  // A folder tree dropped or named on the command line: its media files, recursively, in name order
  // (numbers by value); files the probe cannot open and hidden files stay out. A non-media file named
  // directly is listed as "Error".
  void folderTrees_data() {
    QTest::addColumn<bool>("dropped");
    QTest::newRow("dropped") << true;
    QTest::newRow("command line") << false;
  }

  void folderTrees() {
    QFETCH(bool, dropped);
    testmedia::TTempFolder folder;
    const QString top = FolderOf(folder) + "/Holiday";
    CopyTo(Clip("mp4_h264_aac"), top + "/10.mp4");
    CopyTo(Clip("mp4_h264_aac"), top + "/9.mp4");
    WriteText(top + "/a-notes.txt");
    CopyTo(Clip("avi_mpeg4_mp3"), top + "/B.avi");
    CopyTo(Clip("mp3_only"), top + "/sub/c.mp3");
    WriteText(top + "/sub/readme.avi");
    CopyTo(Clip("wav_s16"), top + "/sub/deeper/d.wav");
    CopyTo(Clip("wav_s16"), top + "/.hidden.wav");
    QDir().mkpath(top + "/empty");

    TWindowUnderTest window;
    const QStringList named = {top, NotMediaFile()};
    if (dropped)
      DropFiles(window.List(), named);
    else
      window.Form.AddFiles(named);
    QTRY_COMPARE(window.Rows(), 6);
    QCOMPARE(window.Captions(), QStringList({top + "/9.mp4", top + "/10.mp4", top + "/B.avi", top + "/sub/c.mp3",
                                            top + "/sub/deeper/d.wav", NotMediaFile()}));
    for (int row = 0; row < 5; ++row) QCOMPARE(window.Cell(row, ColumnProgress), "");
    QCOMPARE(window.Cell(5, ColumnProgress), "Error");
    QCOMPARE(window.Cell(3, ColumnDuration), "00:00:01");
  }

  // A file already listed is not listed again, however it is named; the status bar counts them.
  void duplicatesAreSkipped() {
    TWindowUnderTest window;
    const QString a = Clip("avi_mpeg4_mp3"), b = Clip("mp3_only"), c = Clip("wav_s16");
    window.AddThroughDialog({a, b});
    window.AddThroughDialog({a, c, QFileInfo(b).path() + "/./" + QFileInfo(b).fileName(), c});
    QCOMPARE(window.Captions(), QStringList({a, b, c}));
    QCOMPARE(window.Form.statusBar()->currentMessage(), "3 files already in the list were skipped");
    window.Form.AddFiles({a});
    QCOMPARE(window.Rows(), 3);
    QCOMPARE(window.Form.statusBar()->currentMessage(), "1 file already in the list was skipped");
  }

  // During a run the popup offers "Skip This File": the file ends "Abort" with its output finished,
  // and the run goes on.
  void skipDuringARun() {
    TRun run;
    run.AddThroughDialog({Clip("avi_mpeg4_mp3"), LongClip(), Clip("mp4_h264_aac")});
    run.UseSlowProfile();
    QVERIFY(run.ConvertUntilFramesShow(1));
    QTreeWidget* list = run.List();
    emit list->customContextMenuRequested(list->visualItemRect(list->topLevelItem(1)).center());
    auto* popup = run.Child<QMenu>("PopupConverting");
    QTRY_VERIFY(popup->isVisible());
    QCOMPARE(ShownEntries(popup), QStringList({"Skip This File", "-", "Activity Log"}));
    QVERIFY(!run.Child<QMenu>("PopupListView1")->isVisible());
    run.Child<QAction>("SkipThisFile1")->trigger();
    popup->hide();
    QTRY_VERIFY_WITH_TIMEOUT(Completions(run) == 1, RunTimeoutMs);
    QCOMPARE(run.Dialogs.Texts().last(), Completed + "\n2 done, 1 stopped");
    QCOMPARE(run.Cell(0, ColumnProgress), "Done");
    QCOMPARE(run.Cell(1, ColumnProgress), "Abort");
    QCOMPARE(run.Cell(2, ColumnProgress), "Done");
    QVERIFY(QFileInfo(run.Output.File("long.mp4").c_str()).size() > 0);
    QVERIFY(!run.Dialogs.Texts().contains("Stop all conversions?"));
  }

  // Rows dragged within the list change the order of conversion; during a run the list keeps its
  // order. A done row offers its output and its folder to the desktop, and plays on a double-click.
  void reorderedRunAndItsOutputs() {
    TUrlRecorder desktop;
    QDesktopServices::setUrlHandler("file", &desktop, "open");
    TRun run;
    const QString a = Clip("avi_mpeg4_mp3"), b = Clip("mp3_only"), c = Clip("wav_s16");
    run.AddThroughDialog({a, b, c});
    QTreeWidget* list = run.List();
    QVERIFY(DropRows(list, {2}, list->visualItemRect(list->topLevelItem(0)).topLeft() + QPoint(20, 2)));
    QCOMPARE(run.Captions(), QStringList({c, a, b}));
    QVERIFY(DropRows(list, {0, 1}, list->visualItemRect(list->topLevelItem(2)).bottomLeft() + QPoint(20, -2)));
    QCOMPARE(run.Captions(), QStringList({b, c, a}));

    // No row has ended "Done": the popup has the design's entries only.
    emit list->customContextMenuRequested(list->visualItemRect(list->topLevelItem(0)).center());
    auto* popup = run.Child<QMenu>("PopupListView1");
    QTRY_VERIFY(popup->isVisible());
    QCOMPARE(ShownEntries(popup),
             QStringList({"Check All Items", "Uncheck All Items", "-", "Remove Selected Item", "Clear All Items"}));
    popup->hide();

    QStringList doneOrder;
    connect(list, &QTreeWidget::itemChanged, this, [&doneOrder](QTreeWidgetItem* row, int column) {
      if (column == ColumnProgress && row->text(column) == "Done") doneOrder << row->text(ColumnFileName);
    });
    run.Convert();
    QVERIFY(!DropRows(list, {2}, list->visualItemRect(list->topLevelItem(0)).topLeft() + QPoint(20, 2)));
    QCOMPARE(run.Captions(), QStringList({b, c, a}));
    QTRY_VERIFY_WITH_TIMEOUT(Completions(run) == 1, RunTimeoutMs);
    QCOMPARE(doneOrder, QStringList({b, c, a}));

    emit list->customContextMenuRequested(list->visualItemRect(list->topLevelItem(2)).center());
    QTRY_VERIFY(popup->isVisible());
    QCOMPARE(ShownEntries(popup).mid(5), QStringList({"-", "Open Output Folder", "Play Output"}));
    run.Child<QAction>("OpenOutputFolder1")->trigger();
    run.Child<QAction>("PlayOutput1")->trigger();
    popup->hide();
    const QPoint onRow = list->visualItemRect(list->topLevelItem(2)).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, onRow);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, onRow);
    const QString output = FolderOf(run.Output) + "/mpeg4_mp3.avi";
    QVERIFY(QFileInfo(output).size() > 0);
    QCOMPARE(desktop.Opened, QList<QUrl>({QUrl::fromLocalFile(FolderOf(run.Output)), QUrl::fromLocalFile(output),
                                          QUrl::fromLocalFile(output)}));
    QDesktopServices::unsetUrlHandler("file");
  }

  void helpWindowShowsTheGuide() {
    TWindowUnderTest window;
    auto* open = window.Child<QAction>("OpenHelpFile1");
    QCOMPARE(open->shortcut(), QKeySequence(Qt::Key_F1));
    open->trigger();
    THelpWindow& help = window.Form.HelpWindow();
    QVERIFY(help.isVisible());
    QCOMPARE(help.windowTitle(), "Clipvane Help");
    QVERIFY(help.Browser()->source().isLocalFile());
    const QString text = help.Browser()->toPlainText();
    QVERIFY(text.contains("Clipvane Help"));
    QVERIFY(text.contains("Adding files"));
    QVERIFY(help.Browser()->openExternalLinks());
    help.Browser()->scrollToAnchor("converting");
  }

  // The log of a run of two files and one that fails: each line names its file, no line carries a
  // library object's address, and the failure's reason is there. It can be opened during the run.
  void activityLogNamesTheFiles() {
    TRun run;
    run.AddThroughDialog({Clip("avi_mpeg4_mp3"), Clip("mp4_h264_aac"), NotMediaFile()});
    run.Convert();
    QVERIFY(run.Child<QAction>("ActivityLog1")->isEnabled());
    run.Child<QAction>("ActivityLog1")->trigger();
    QVERIFY(run.Form.LogForm().isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(Completions(run) == 1, RunTimeoutMs);
    const QString log = run.Form.LogForm().Text();
    QVERIFY2(log.contains("  mpeg4_mp3.avi  "), qPrintable(log));
    QVERIFY2(log.contains("  h264_aac.mp4  "), qPrintable(log));
    QVERIFY2(!log.contains("job "), qPrintable(log));
    QVERIFY2(!log.contains(QRegularExpression("@ (0x)?[0-9A-Fa-f]{6,}")), qPrintable(log));
    QVERIFY2(log.contains(QRegularExpression("notes\\.mp4  error  Fail: .+")), qPrintable(log));
    QCOMPARE(run.Form.LogForm().findChild<QPlainTextEdit*>("LogLines")->lineWrapMode(), QPlainTextEdit::WidgetWidth);
  }

  void logLinesWithoutAddresses() {
    TScriptedDialogs dialogs;
    TLogForm log(nullptr, dialogs);
    log.AddLine("clip.avi", llInfo, "[libx264 @ 00007F99A1B2C3D0] frame I:1");
    log.AddLine("clip.avi", llInfo, "[h264 @ 0x55d0c8a3e2c0] decoding");
    log.AddLine(QString(), llError, "a line @ noon [about 0x12]");
    const QStringList lines = log.Text().split('\n');
    QVERIFY(lines[0].endsWith("  clip.avi  info  [libx264] frame I:1"));
    QVERIFY(lines[1].endsWith("  clip.avi  info  [h264] decoding"));
    QVERIFY(lines[2].endsWith("  -  error  a line @ noon [about 0x12]"));
  }
};

QTEST_MAIN(DesktopWindowTest)
#include "DesktopWindowTest.moc"
