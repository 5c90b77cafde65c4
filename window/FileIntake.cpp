// File intake of the main window: files chosen in the open dialog, given on the command line or
// dropped onto the list are probed one by one and listed, checked, with their video size, frame rate
// and duration. Folders given or dropped bring the media files inside them, recursively, in name
// order; a file already listed is not listed twice. The window stays responsive meanwhile; Convert,
// Remove and Clear wait for the end.
#include <QCoreApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QSet>
#include <QSettings>
#include <QStatusBar>
#include <QTreeWidget>
#include <QUrl>
#include <memory>
#include <utility>

#include "FileRowTexts.h"
#include "MainForm.h"
#include "UserDialogs.h"

namespace {

const char* const OpenFolderKey = "Window/Open Folder";
// How long the status bar says that files already listed were skipped.
constexpr int SkippedMessageMilliseconds = 10000;

// A file to list; one found inside a folder is listed only when the probe can open it.
struct TIntakeFile {
  QString Path;
  bool FromFolder;
};

// File-manager order of names: letters without regard to case, a run of digits by its value ("9" before
// "10").
bool NameOrderLess(const QString& a, const QString& b) {
  // The run of digits at `at`, without leading zeros; `at` moves past it.
  auto number = [](const QString& text, int& at) {
    int from = at;
    while (at < text.size() && text[at].isDigit()) ++at;
    while (from < at - 1 && text[from] == '0') ++from;
    return QStringView(text).mid(from, at - from);
  };
  int i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (a[i].isDigit() && b[j].isDigit()) {
      const QStringView x = number(a, i), y = number(b, j);
      if (x.size() != y.size()) return x.size() < y.size();
      if (x != y) return x < y;
      continue;
    }
    const QChar x = a[i++].toCaseFolded(), y = b[j++].toCaseFolded();
    if (x != y) return x < y;
  }
  if ((i < a.size()) != (j < b.size())) return j < b.size();
  return a < b;
}

// The files inside a folder and its subfolders, each folder's entries in name order. Hidden entries
// are left out; a folder reached twice is walked once.
void CollectFolder(const QString& folder, QList<TIntakeFile>& files, QSet<QString>& walked) {
  const QString canonical = QFileInfo(folder).canonicalFilePath();
  if (canonical.isEmpty() || walked.contains(canonical)) return;
  walked.insert(canonical);
  QFileInfoList entries = QDir(folder).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::NoSort);
  std::sort(entries.begin(), entries.end(),
            [](const QFileInfo& a, const QFileInfo& b) { return NameOrderLess(a.fileName(), b.fileName()); });
  for (const QFileInfo& entry : entries) {
    if (entry.isDir())
      CollectFolder(entry.filePath(), files, walked);
    else
      files.append({entry.absoluteFilePath(), true});
  }
}

QList<TIntakeFile> ExpandFolders(const QStringList& names) {
  QList<TIntakeFile> files;
  QSet<QString> walked;
  for (const QString& name : names) {
    if (QFileInfo(name).isDir())
      CollectFolder(name, files, walked);
    else
      files.append({name, false});
  }
  return files;
}

QString ListKey(const QString& path) { return QDir::cleanPath(QFileInfo(path).absoluteFilePath()); }

}  // namespace

void TForm1::ButtonAddFileClick() {
  if (RunActive() || FAddingFiles) return;
  RunIntake([this] {
    QSettings store;
    const QStringList files = FDialogs.ChooseFiles(this, store.value(OpenFolderKey).toString());
    if (!files.isEmpty()) store.setValue(OpenFolderKey, QFileInfo(files.front()).absolutePath());
    return files;
  });
}

void TForm1::AddFiles(const QStringList& files) {
  if (RunActive() || FAddingFiles) {
    // Nothing of the running list changes: the files wait, and no output of the run takes their names.
    FWaitingFiles += files;
    for (const QString& file : files) FBuilder.AddRunInput(file.toStdString());
    return;
  }
  RunIntake([&files] { return files; });
}

void TForm1::TakeWaitingFiles() {
  if (FWaitingFiles.isEmpty()) return;
  // After the handler that ended the run has returned.
  QMetaObject::invokeMethod(
      this,
      [this] {
        if (RunActive() || FAddingFiles || FWaitingFiles.isEmpty()) return;
        // The run's results stay in view beside the new rows.
        const QStringList files = std::exchange(FWaitingFiles, {});
        RunIntake([&files] { return files; }, TRowStates::Keep);
      },
      Qt::QueuedConnection);
}

void TForm1::RunIntake(const std::function<QStringList()>& chooseFiles, TRowStates states) {
  FVorlan.ClearJobs(TThreadWait::None);
  FRunJobs.clear();
  if (states == TRowStates::Clear) ClearProgressColumns();
  FAddingFiles = true;
  FEndIntake = false;
  try {
    AddFileRows(chooseFiles());
    // Files given while this intake ran (dropped, or from the command line) follow.
    while (!FWaitingFiles.isEmpty() && !FEndIntake) AddFileRows(std::exchange(FWaitingFiles, {}));
  } catch (...) {
    // The rows added so far stay.
  }
  FitColumns();
  FAddingFiles = false;
}

void TForm1::AddFileRows(const QStringList& names) {
  QSet<QString> listed;
  for (const QString& file : ListedFiles()) listed.insert(ListKey(file));
  int skipped = 0;
  for (const TIntakeFile& file : ExpandFolders(names)) {
    if (FEndIntake) break;
    const QString key = ListKey(file.Path);
    if (listed.contains(key)) {
      ++skipped;
      continue;
    }
    listed.insert(key);
    if (AddFileRow(file.Path, !file.FromFolder)) ListView1->scrollToItem(Row(RowCount() - 1));
    QCoreApplication::processEvents();
  }
  if (skipped > 0)
    statusBar()->showMessage(skipped == 1 ? QString("1 file already in the list was skipped")
                                          : QString("%1 files already in the list were skipped").arg(skipped),
                             SkippedMessageMilliseconds);
}

bool TForm1::AddFileRow(const QString& path, bool listUnreadable) {
  auto row = std::make_unique<QTreeWidgetItem>();
  // A row can be dragged to another place in the list, not dropped onto: the list has no children.
  row->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsDragEnabled);
  row->setCheckState(ColumnFileName, Qt::Checked);
  row->setText(ColumnFileName, path);
  row->setToolTip(ColumnFileName, path);
  for (int column = ColumnVideoSize; column < ColumnCount; ++column) row->setTextAlignment(column, Qt::AlignCenter);

  // An "Error" belongs to the file: it stays, with its reason, until the row goes.
  auto markError = [this, &row](const QString& reason) {
    SetRowState(row.get(), "Error", reason);
    LogFailure(row.get(), "Error", reason);
    row->setData(ColumnProgress, Qt::UserRole, reason);
    row->setData(ColumnFileName, Qt::UserRole, DurationOfUnreadableFile);
  };
  TAVProbe& probe = FVorlan.Probe();
  if (!probe.LoadFile(path.toStdString())) {
    if (!listUnreadable) return false;
    markError(QString::fromStdString(probe.LastErrorText()));
    ListView1->addTopLevelItem(row.release());
    return true;
  }
  if (probe.VideoStreamCount() == 0 && probe.AudioStreamCount() == 0) {
    probe.CloseFile();
    if (!listUnreadable) return false;
    markError(path + ": the file has neither a video nor an audio stream");
    ListView1->addTopLevelItem(row.release());
    return true;
  }
  TAVFileInfo info;
  probe.GetFileInfo(info);
  row->setText(ColumnVideoSize, QString::fromStdString(VideoSizeText(probe)));
  row->setData(ColumnVideoSize, Qt::UserRole, ProbedDisplayAspect(probe));
  row->setText(ColumnFrameRate, QString::fromStdString(ProbedFrameRateText(probe)));
  const std::string duration = DurationText(info.Duration);
  row->setText(ColumnDuration, QString::fromStdString(duration));
  row->setData(ColumnFileName, Qt::UserRole, duration == "Unknown" ? DurationUnknown : info.Duration / 1000);
  row->setText(ColumnOutput, QString::fromStdString(FModel.CurrentFormatKey));
  probe.CloseFile();
  ListView1->addTopLevelItem(row.release());
  return true;
}

// Files and folders dropped onto the list go through the intake; other things are not taken. Rows
// dragged within the list move.
bool TForm1::eventFilter(QObject* watched, QEvent* event) {
  if (watched != ListView1->viewport()) return QMainWindow::eventFilter(watched, event);
  auto localFiles = [](const QMimeData* data) {
    QStringList files;
    for (const QUrl& url : data->urls())
      if (url.isLocalFile() && QFileInfo::exists(url.toLocalFile())) files << url.toLocalFile();
    return files;
  };
  switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
      if (RowDragEvent(event)) return true;
      break;
    default:
      return QMainWindow::eventFilter(watched, event);
  }
  switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
      auto* drag = static_cast<QDragMoveEvent*>(event);
      // Taken also during a run or an intake: the files wait for its end.
      const bool takes = !localFiles(drag->mimeData()).isEmpty();
      if (takes) drag->acceptProposedAction();
      else drag->ignore();
      return true;
    }
    case QEvent::Drop: {
      auto* drop = static_cast<QDropEvent*>(event);
      const QStringList files = localFiles(drop->mimeData());
      drop->acceptProposedAction();
      // After the drop has returned: the intake processes events and must not run inside the drag.
      QMetaObject::invokeMethod(this, [this, files] { AddFiles(files); }, Qt::QueuedConnection);
      return true;
    }
    default:
      return QMainWindow::eventFilter(watched, event);
  }
}
