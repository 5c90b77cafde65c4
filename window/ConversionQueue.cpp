// The conversion queue of the main window: a run converts the checked rows one after another, one
// engine job at a time on one worker thread. The engine's events are handed to this thread; a 100 ms
// timer starts the next row once the engine has been idle for two ticks.
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QComboBox>
#include <QSlider>
#include <QTimer>
#include <QTreeWidget>

#include "FileRowTexts.h"
#include "LogForm.h"
#include "MainForm.h"
#include "UserDialogs.h"

namespace {
const QString Information = "Information";
}

// ---- Engine events ---------------------------------------------------------------------------------

void TForm1::ConnectEngineEvents() {
  // Called on the job's worker thread under the component's lock: only post, never wait for this
  // thread, which may itself be waiting for that lock (stop, pause).
  FVorlan.OnProgress = [this](int, int AFrameNumber, int, int ACurrentDuration, float, float, int64_t ACurrentSize,
                              int ATotalOutputDuration) {
    const int generation = FJobGeneration;
    QMetaObject::invokeMethod(
        this,
        [=, this] {
          if (generation == FJobGeneration)
            VorlanProgress(AFrameNumber, ACurrentDuration, ACurrentSize, ATotalOutputDuration);
        },
        Qt::QueuedConnection);
  };
  FVorlan.OnLog = [this](int AIndex, TLogLevel ALogLevel, const std::string& AMsg) {
    const int generation = FJobGeneration;
    const QString text = QString::fromStdString(AMsg);
    QMetaObject::invokeMethod(
        this,
        [=, this] {
          // A job's line names the file of the row that job was built for.
          const QString source = AIndex >= 0 ? FJobFiles.value(generation, QString("job %1").arg(AIndex)) : QString();
          FLogForm->AddLine(source, ALogLevel, text);
        },
        Qt::QueuedConnection);
  };
  FVorlan.OnTerminate = [this](int AIndex, bool, bool AException, const std::string& AMessage) {
    const int generation = FJobGeneration;
    const QString message = QString::fromStdString(AMessage);
    QMetaObject::invokeMethod(
        this,
        [=, this] {
          if (generation == FJobGeneration) VorlanTerminate(AIndex, AException, message);
        },
        Qt::QueuedConnection);
  };
}

void TForm1::DetachEngineEvents() {
  FVorlan.SetEvent(&TCustomFFmpegComponent::OnBeforeHook, TBeforeHookEvent{});
  FVorlan.SetEvent(&TCustomFFmpegComponent::OnCustomHook, TCustomHookEvent{});
  FVorlan.SetEvent(&TCustomFFmpegComponent::OnLog, TLogEvent{});
  FVorlan.SetEvent(&TCustomFFmpegComponent::OnProgress, TProgressEvent{});
  FVorlan.SetEvent(&TCustomFFmpegComponent::OnTerminate, TTerminateEvent{});
}

void TForm1::VorlanProgress(int AFrameNumber, int ACurrentDuration, int64_t ACurrentSize, int ATotalOutputDuration) {
  QTreeWidgetItem* row = Row(FCurrentRow);
  if (!row) return;
  ListView1->scrollToItem(row);
  const int percentage = ProgressPercentage(ACurrentDuration, ATotalOutputDuration);
  // Without a total there is no percentage: the row and the bar keep what they show.
  if (percentage >= 0) row->setText(ColumnProgress, QString::number(percentage) + "%");
  StatusPanels[1]->setText("File Size : " + QString::number(ACurrentSize) + " Bytes");
  row->setText(ColumnFrames, AFrameNumber == -1 ? QString(" ") : QString::number(AFrameNumber));
  if (percentage >= 0) ProgressBar1->setValue(percentage);
  UpdateTimeLeft(ACurrentDuration, ATotalOutputDuration);
}

void TForm1::VorlanTerminate(int AIndex, bool AException, const QString& AMessage) {
  FConverting = false;
  if (AIndex >= 0) {
    if (QTreeWidgetItem* row = Row(FCurrentRow))
      SetRowState(row, AException ? "Fail" : FStopConfirmed || FSkipRequested ? "Abort" : "Done",
                  AException ? AMessage : QString());
    FEstimate.FileEnded(!AException);
    if (AException)
      ++FRunFailed;
    else if (!FStopConfirmed && !FSkipRequested)
      ++FRunDone;
  }
  if (FQueueFinished && AIndex < 0) {
    FVorlan.ClearJobs();
    ProgressBar1->setValue(0);
    FConverting = false;
  }
}

// ---- Starting, continuing and stopping a run ----------------------------------------------------------

void TForm1::ButtonConvertClick() {
  if (FAddingFiles) return;
  ClearProgressColumns();
  if (RowCount() == 0) {
    FDialogs.Inform(this, "Please Add Files To Convert!", Information);
    return;
  }
  if (EditOutputFolder->text().isEmpty()) {
    FDialogs.Inform(this, "Please select an output folder!", Information);
    ButtonBrowseForFolderClick();
    return;
  }
  if (!QFileInfo(EditOutputFolder->text().trimmed()).isDir()) {
    FDialogs.Inform(this,
                    "The output folder \"" + EditOutputFolder->text() +
                        "\"\ndoes not exist or has been deleted!\nPlease choose a new output folder.",
                    Information);
    ButtonBrowseForFolderClick();
    return;
  }
  FConverting = true;
  TimerConvertAgain->start();
  FStopConfirmed = false;
  DisableControls();
  FVorlan.ClearJobs();
  FCurrentRow = -1;
  // The rows cannot change during a run: their inputs are the ones no output may be named as.
  FBuilder.RunInputs.clear();
  for (const QString& file : ListedFiles()) FBuilder.RunInputs.push_back(InputPathOfCaption(file.toStdString()));
  FEstimate.StartRun(TRunEstimate::TClock::now());
  FRunDone = FRunFailed = 0;
  StartNextConversion();
}

void TForm1::StartNextConversion() {
  FVorlan.ClearJobs();
  ++FJobGeneration;  // events of the jobs just cleared are not this row's
  ProgressBar1->setValue(0);
  FIsLastRow = false;
  FQueueFinished = false;
  FSkipRequested = false;

  const int count = RowCount();
  ++FCurrentRow;
  while (FCurrentRow < count - 1 && !RowChecked(FCurrentRow)) ++FCurrentRow;
  FIsLastRow = FCurrentRow >= count - 1;

  if (!RowChecked(FCurrentRow)) {
    FConverting = false;  // nothing to convert: the engine gets no job
  } else {
    QTreeWidgetItem* row = Row(FCurrentRow);
    FJobFiles.insert(FJobGeneration, QFileInfo(row->text(ColumnFileName)).fileName());
    ReadControls();
    const TFileRow fileRow{row->text(ColumnFileName).toStdString(), row->text(ColumnVideoSize).toStdString(),
                           row->data(ColumnVideoSize, Qt::UserRole).toDouble()};
    int jobIndex = -1;
    std::string outputPath;
    TBuildOutcome outcome = TBuildOutcome::Built;
    try {
      outcome = FBuilder.BuildJob(fileRow, jobIndex, outputPath);
    } catch (const std::exception&) {
      FDialogs.Inform(this, "Fail to add file to list!", Information);
    }
    row->setData(ColumnOutput, Qt::UserRole, QString::fromStdString(outputPath));
    if (outcome != TBuildOutcome::Built) {
      SetRowState(row, "Fail", QString::fromStdString(FVorlan.LastErrorText()));
      ++FRunFailed;
      if (FIsLastRow) {
        TimerConvertAgain->stop();
        NotifyRunEnd();
        FDialogs.Inform(this, "All Conversions Completed", Information);
        FVorlan.StopAll();
        ProgressBar1->setValue(0);
        EnableControls();
        FConverting = false;
        FQueueFinished = true;
      } else {
        FIdleTicks = 0;
        FConverting = false;
      }
      return;
    }
  }

  try {
    FVorlan.StartConversion(1);
  } catch (const std::exception&) {
    FVorlan.StopAll();
    EnableControls();
  }
  if (FIsLastRow) FQueueFinished = true;
}

void TForm1::TimerConvertAgainTimer() {
  if (FConverting) return;
  if (FQueueFinished) {
    TimerConvertAgain->stop();
    FVorlan.ClearJobs();
    NotifyRunEnd();
    FDialogs.Inform(this, "All Conversions Completed", Information);
    ProgressBar1->setValue(0);
    EnableControls();
    FConverting = false;
    return;
  }
  if (++FIdleTicks < 2) return;
  FIdleTicks = 0;
  FConverting = true;
  StartNextConversion();
}

void TForm1::ButtonStopConvertClick() {
  if (FConverting) {
    FVorlan.PauseAll();
    if (!FDialogs.AskYesNo(this, "Stop all conversions?", "Confirmation")) {
      FVorlan.ResumeAll();
      return;
    }
    FStopConfirmed = true;
  }
  FQueueFinished = true;
  TimerConvertAgain->stop();
  FVorlan.StopAll();
  ProgressBar1->setValue(0);
  EnableControls();
  FConverting = false;
}

// A run that ends while the user is elsewhere is told by a desktop notification.
void TForm1::NotifyRunEnd() {
  if (isActiveWindow()) return;
  const QString counts =
      QString("%1 %2 done, %3 failed").arg(FRunDone).arg(FRunDone == 1 ? "file" : "files").arg(FRunFailed);
  TDesktopSession::Notify("All Conversions Completed", counts);
}

void TForm1::UpdateTimeLeft(int64_t currentMs, int64_t totalMs) {
  std::optional<int64_t> queuedMs = 0;
  for (int index = FCurrentRow + 1; index < RowCount() && queuedMs; ++index) {
    if (!RowChecked(index)) continue;
    const qint64 durationMs = Row(index)->data(ColumnFileName, Qt::UserRole).toLongLong();
    if (durationMs == DurationOfUnreadableFile) continue;  // it fails at once
    if (durationMs < 0)
      queuedMs.reset();
    else
      *queuedMs += durationMs;
  }
  FEstimate.Progress(TRunEstimate::TClock::now(), currentMs, totalMs, queuedMs);
  StatusPanels[2]->setText(QString::fromStdString(FEstimate.Text()));
}

// ---- Controls during a run ---------------------------------------------------------------------------

// The system stays awake while a run is going.
void TForm1::DisableControls() {
  SetControlsEnabled(false);
  FDesktop.KeepAwake("Converting video files");
}

void TForm1::EnableControls() {
  SetControlsEnabled(true);
  FDesktop.AllowSleep();
  FEstimate.Stop();
  StatusPanels[2]->clear();
}

void TForm1::SetControlsEnabled(bool enabled) {
  for (QWidget* control : std::initializer_list<QWidget*>{
           ButtonAddFile, ButtonClear, ButtonRemove, ButtonConvert, ComboOutputFormat, ComboVideoSize,
           ComboVideoBitrate, ComboVideoFramerate, ComboAudioBitrate, ComboAudioChannels, ComboVideoCodec,
           ComboSamplingRate, ComboAudioCodec, TrackBar1, ComboAspectRatio, ComboLetterBox})
    control->setEnabled(enabled);
  FPopupEnabled = enabled;
  ListView1->setDragEnabled(enabled);
  for (QMenu* menu : FMainMenus) {
    menu->menuAction()->setEnabled(enabled);
    // The entries' shortcuts follow their greyed menu; the activity log's stays, to watch the run.
    for (QAction* action : menu->actions())
      if (action->objectName() != "ActivityLog1") action->setEnabled(enabled);
  }
}

// ---- List commands ---------------------------------------------------------------------------------

void TForm1::DeleteSelectedItem1Click() {
  if (FAddingFiles) return;
  qDeleteAll(ListView1->selectedItems());
}

void TForm1::ClearAllItems1Click() {
  if (FAddingFiles || FConverting) return;
  FVorlan.ClearJobs();
  ListView1->clear();
}

void TForm1::CheckAllItems1Click() {
  for (int index = 0; index < RowCount(); ++index) Row(index)->setCheckState(ColumnFileName, Qt::Checked);
}

void TForm1::UncheckAllItems1Click() {
  for (int index = 0; index < RowCount(); ++index) Row(index)->setCheckState(ColumnFileName, Qt::Unchecked);
}

void TForm1::ButtonBrowseForFolderClick() {
  if (FConverting) return;
  const QString folder =
      FDialogs.ChooseFolder(this, "Choose the required output directory below :", EditOutputFolder->text());
  if (!folder.isEmpty()) EditOutputFolder->setText(QDir::toNativeSeparators(folder));
}

// ---- Rows ------------------------------------------------------------------------------------------

QTreeWidgetItem* TForm1::Row(int index) const { return ListView1->topLevelItem(index); }

int TForm1::RowCount() const { return ListView1->topLevelItemCount(); }

bool TForm1::RowChecked(int index) const {
  const QTreeWidgetItem* row = Row(index);
  return row && row->checkState(ColumnFileName) == Qt::Checked;
}

// A failure's reason is the cell's tool tip and a line of the activity log.
void TForm1::SetRowState(QTreeWidgetItem* row, const QString& text, const QString& reason) {
  row->setText(ColumnProgress, text);
  row->setToolTip(ColumnProgress, reason);
  if (!reason.isEmpty())
    FLogForm->AddLine(QFileInfo(row->text(ColumnFileName)).fileName(), llError, text + ": " + reason);
}

void TForm1::ClearProgressColumns() {
  for (int index = 0; index < RowCount(); ++index) {
    SetRowState(Row(index), QString(), QString());
    Row(index)->setText(ColumnFrames, QString());
  }
}

QStringList TForm1::ListedFiles() const {
  QStringList files;
  for (int index = 0; index < RowCount(); ++index) files << Row(index)->text(ColumnFileName);
  return files;
}
