// File intake of the main window: files chosen in the open dialog, given on the command line or
// dropped onto the list are probed one by one and listed, checked, with their video size, frame rate
// and duration. The window stays responsive meanwhile; Convert, Remove and Clear wait for the end.
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QTreeWidget>
#include <QUrl>
#include <memory>
#include <utility>

#include "FileRowTexts.h"
#include "MainForm.h"
#include "UserDialogs.h"

void TForm1::ButtonAddFileClick() {
  if (RunActive() || FAddingFiles) return;
  RunIntake([this] { return FDialogs.ChooseFiles(this); });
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
  FJobRow = nullptr;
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

void TForm1::AddFileRows(const QStringList& files) {
  for (const QString& file : files) {
    if (FEndIntake) return;
    AddFileRow(file);
    ListView1->scrollToItem(Row(RowCount() - 1));
    QCoreApplication::processEvents();
  }
}

void TForm1::AddFileRow(const QString& path) {
  auto row = std::make_unique<QTreeWidgetItem>();
  row->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
  row->setCheckState(ColumnFileName, Qt::Checked);
  row->setText(ColumnFileName, path);
  row->setToolTip(ColumnFileName, path);
  for (int column = ColumnVideoSize; column < ColumnCount; ++column) row->setTextAlignment(column, Qt::AlignCenter);

  // An "Error" belongs to the file: it stays, with its reason, until the row goes.
  auto markError = [this, &row](const QString& reason) {
    SetRowState(row.get(), "Error", reason);
    row->setData(ColumnProgress, Qt::UserRole, reason);
    row->setData(ColumnFileName, Qt::UserRole, DurationOfUnreadableFile);
  };
  TAVProbe& probe = FVorlan.Probe();
  if (!probe.LoadFile(path.toStdString())) {
    markError(QString::fromStdString(probe.LastErrorText()));
    ListView1->addTopLevelItem(row.release());
    return;
  }
  if (probe.VideoStreamCount() == 0 && probe.AudioStreamCount() == 0) {
    probe.CloseFile();
    markError(path + ": the file has neither a video nor an audio stream");
    ListView1->addTopLevelItem(row.release());
    return;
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
}

// Files dropped onto the list go through the intake; folders and other things are not taken.
bool TForm1::eventFilter(QObject* watched, QEvent* event) {
  if (watched != ListView1->viewport()) return QMainWindow::eventFilter(watched, event);
  auto localFiles = [](const QMimeData* data) {
    QStringList files;
    for (const QUrl& url : data->urls())
      if (url.isLocalFile() && QFileInfo(url.toLocalFile()).isFile()) files << url.toLocalFile();
    return files;
  };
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
