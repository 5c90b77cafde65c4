// The conversion queue of the main window: a run converts the checked rows one after another, one
// engine job at a time on one worker thread. The engine's events are handed to this thread; a 100 ms
// timer starts the next row once the engine has been idle for two ticks.
#include <QCoreApplication>
#include <stdexcept>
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
  // The job's own row, wherever it is now; none when it was removed.
  QTreeWidgetItem* row = FJobRow;
  if (!row) return;
  ListView1->scrollToItem(row);
  const int percentage = ProgressPercentage(ACurrentDuration, ATotalOutputDuration);
  // Without a total there is no percentage: the row and the bar keep what they show.
  if (percentage >= 0) row->setText(ColumnProgress, QString::number(percentage) + "%");
  StatusPanels[1]->setText("File Size : " + QString::number(ACurrentSize) + " Bytes");
  row->setText(ColumnFrames, AFrameNumber == -1 ? QString(" ") : QString::number(AFrameNumber));
  if (!RunActive()) return;  // a stopped job that is ending: the bars belong to no run
  if (percentage >= 0) ProgressBar1->setValue(percentage);
  UpdateTimeLeft(ACurrentDuration, ATotalOutputDuration);
}

void TForm1::VorlanTerminate(int AIndex, bool AException, const QString& AMessage) {
  FConverting = false;
  if (AIndex >= 0) {
    if (FJobRow)
      EndRow(FJobRow, AException ? "Fail" : FStopConfirmed || FSkipRequested ? "Abort" : "Done",
             AException ? AMessage : QString::fromStdString(FBuilder.Notes));
    FEstimate.FileEnded(!AException);
  }
  if (FQueueFinished && AIndex < 0) {
    FVorlan.ClearJobs(TThreadWait::None);
    ProgressBar1->setValue(0);
    FConverting = false;
  }
}

// ---- Starting, continuing and stopping a run ----------------------------------------------------------

bool TForm1::RunActive() const { return FConverting || TimerConvertAgain->isActive(); }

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
  FVorlan.ClearJobs(TThreadWait::None);
  FCurrentRow = -1;
  FJobRow = nullptr;
  FQueueFinished = false;
  FStartedRows = 0;
  FTally = {};
  // Every listed file is an input of the run: no output is named as one of them.
  std::vector<std::string> inputs;
  for (const QString& file : ListedFiles()) inputs.push_back(file.toStdString());
  FBuilder.StartRun(inputs);
  FEstimate.StartRun(TRunEstimate::TClock::now());
  if (FVorlan.JobsEnding()) {
    // A stopped job still finishes its output: the timer starts the first row once it has ended.
    FConverting = false;
    FIdleTicks = 0;
    return;
  }
  StartNextConversion();
}

void TForm1::StartNextConversion() {
  FVorlan.ClearJobs(TThreadWait::None);
  ++FJobGeneration;  // events of the jobs just cleared are not this row's
  FJobRow = nullptr;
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
    FJobRow = row;
    FJobFiles.insert(FJobGeneration, QFileInfo(row->text(ColumnFileName)).fileName());
    int checkedAhead = 0;
    for (int index = FCurrentRow; index < count; ++index) checkedAhead += RowChecked(index) ? 1 : 0;
    ++FStartedRows;
    ShowStatus(QString("Converting %1 of %2: %3")
                   .arg(FStartedRows)
                   .arg(FStartedRows - 1 + checkedAhead)
                   .arg(QFileInfo(row->text(ColumnFileName)).fileName()));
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
      EndRow(row, "Fail", QString::fromStdString(FVorlan.LastErrorText()));
      if (FIsLastRow) {
        TimerConvertAgain->stop();
        ShowRunEnd();
        FVorlan.StopAll();
        ProgressBar1->setValue(0);
        EnableControls();
        FConverting = false;
        FQueueFinished = true;
        TakeWaitingFiles();
      } else {
        FIdleTicks = 0;
        FConverting = false;
      }
      return;
    }
  }

  try {
    FVorlan.StartConversion(1);
    // A row whose job vanished before it could start would leave the run waiting for an end that
    // never comes.
    if (FJobRow && FVorlan.JobCount() == 0) throw std::runtime_error(FVorlan.LastErrorText());
  } catch (const std::exception& error) {
    // The job cannot start: its row fails and the run goes on with the next one.
    FVorlan.StopAll();
    if (FJobRow) EndRow(FJobRow, "Fail", QString::fromUtf8(error.what()));
    FIdleTicks = 0;
    FConverting = false;
  }
  if (FIsLastRow) FQueueFinished = true;
}

void TForm1::TimerConvertAgainTimer() {
  if (FConverting) return;
  if (FQueueFinished) {
    TimerConvertAgain->stop();
    FVorlan.ClearJobs(TThreadWait::None);
    ShowRunEnd();
    ProgressBar1->setValue(0);
    EnableControls();
    FConverting = false;
    TakeWaitingFiles();
    return;
  }
  // The next row's output may be the one a stopped job still writes.
  if (FVorlan.JobsEnding()) return;
  if (++FIdleTicks < 2) return;
  FIdleTicks = 0;
  FConverting = true;
  StartNextConversion();
}

void TForm1::ShowRunEnd() {
  ShowIdleStatus();
  NotifyRunEnd();
  if (FStartedRows == 0) {
    FDialogs.Inform(this, "No file is checked.", Information);
  } else if (FTally.AllDone()) {
    FDialogs.Inform(this, "All Conversions Completed", Information);
  } else {
    FDialogs.Warn(this, "All Conversions Completed\n" + QString::fromStdString(FTally.Text()), Information);
  }
}

bool TForm1::ConfirmStop() {
  if (!FConverting) return true;
  FVorlan.PauseAll();
  if (!FDialogs.AskYesNo(this, "Stop all conversions?", "Confirmation")) {
    FVorlan.ResumeAll();
    return false;
  }
  FStopConfirmed = true;
  return true;
}

void TForm1::StopRun() {
  FQueueFinished = true;
  TimerConvertAgain->stop();
  FVorlan.StopAll();
  ProgressBar1->setValue(0);
  EnableControls();
  FConverting = false;
}

void TForm1::ButtonStopConvertClick() {
  if (!ConfirmStop()) return;
  StopRun();
  TakeWaitingFiles();
}

void TForm1::EndRow(QTreeWidgetItem* row, const QString& state, const QString& reason) {
  SetRowState(row, state, reason);
  LogFailure(row, state, reason);
  FTally.Count(state.toStdString());
}

// A run that ends while the user is elsewhere is told by a desktop notification as well.
void TForm1::NotifyRunEnd() {
  if (isActiveWindow() || FStartedRows == 0) return;
  TDesktopSession::Notify("All Conversions Completed", QString::fromStdString(FTally.Text()));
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
  ShowIdleStatus();
  FitColumns();
}

void TForm1::ShowIdleStatus() {
  ShowStatus("Ready");
  StatusPanels[1]->clear();
  StatusPanels[2]->clear();
}

void TForm1::ShowStatus(const QString& text) { StatusPanels[0]->setText(text); }

void TForm1::SetControlsEnabled(bool enabled) {
  for (QWidget* control : std::initializer_list<QWidget*>{
           ButtonAddFile, ButtonClear, ButtonRemove, ButtonConvert, ComboOutputFormat, ComboVideoSize,
           ComboVideoBitrate, ComboVideoFramerate, ComboAudioBitrate, ComboAudioChannels, ComboVideoCodec,
           ComboSamplingRate, ComboAudioCodec, TrackBar1, ComboAspectRatio, ComboLetterBox})
    control->setEnabled(enabled);
  if (enabled) GreyIdleSettings();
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
  const QList<QTreeWidgetItem*> rows = ListView1->selectedItems();
  ForgetRows(rows);
  qDeleteAll(rows);
}

void TForm1::ClearAllItems1Click() {
  if (FAddingFiles || FConverting) return;
  FVorlan.ClearJobs(TThreadWait::None);
  FJobRow = nullptr;
  ListView1->clear();
  ShowIdleStatus();
}

void TForm1::ForgetRows(const QList<QTreeWidgetItem*>& rows) {
  if (rows.contains(FJobRow)) FJobRow = nullptr;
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
}

void TForm1::LogFailure(const QTreeWidgetItem* row, const QString& state, const QString& reason) {
  if (!reason.isEmpty())
    FLogForm->AddLine(QFileInfo(row->text(ColumnFileName)).fileName(), llError, state + ": " + reason);
}

void TForm1::ClearProgressColumns() {
  for (int index = 0; index < RowCount(); ++index) {
    QTreeWidgetItem* row = Row(index);
    // An "Error" of the intake belongs to the file, not to a run: it stays.
    const QVariant intakeError = row->data(ColumnProgress, Qt::UserRole);
    if (intakeError.isValid())
      SetRowState(row, "Error", intakeError.toString());
    else
      SetRowState(row, QString(), QString());
    row->setText(ColumnFrames, QString());
  }
}

void TForm1::FitColumns() {
  for (int column = ColumnVideoSize; column < ColumnHidden; ++column) {
    // A column the user widened stays as wide.
    const int least = std::max(DesignColumnWidths[column], ListView1->columnWidth(column));
    ListView1->resizeColumnToContents(column);
    ListView1->setColumnWidth(column, std::max(least, ListView1->columnWidth(column)));
  }
}

QStringList TForm1::ListedFiles() const {
  QStringList files;
  for (int index = 0; index < RowCount(); ++index) files << Row(index)->text(ColumnFileName);
  return files;
}
