// The conversion queue of the main window: a run converts the checked rows in list order, each row's
// job on a worker thread of its own, as many at once as the additional options say (one by default;
// "Auto" asks the CPU meter). The engine's events are handed to this thread and reach the row of their
// job; a 100 ms timer starts the next row once a place has been free for two ticks.
#include <QCoreApplication>
#include <algorithm>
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

#include "AdditionalOptionsForm.h"
#include "FileRowTexts.h"
#include "LogForm.h"
#include "MainForm.h"
#include "UserDialogs.h"

namespace {
const QString Information = "Information";
}

// ---- Engine events ---------------------------------------------------------------------------------

void TForm1::ConnectEngineEvents() {
  // Called on the jobs' worker threads under the component's lock: only post, never wait for this
  // thread, which may itself be waiting for that lock (stop, pause). Each job's events come in its
  // own order; its index tells its row.
  FVorlan.OnProgress = [this](int AIndex, int AFrameNumber, int, int ACurrentDuration, float, float,
                              int64_t ACurrentSize, int ATotalOutputDuration) {
    const int generation = FJobGeneration;
    QMetaObject::invokeMethod(
        this,
        [=, this] {
          if (generation == FJobGeneration)
            VorlanProgress(AIndex, AFrameNumber, ACurrentDuration, ACurrentSize, ATotalOutputDuration);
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
          const QString source =
              AIndex >= 0 ? FJobFiles.value({generation, AIndex}, QString("job %1").arg(AIndex)) : QString();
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

void TForm1::VorlanProgress(int AIndex, int AFrameNumber, int ACurrentDuration, int64_t ACurrentSize,
                            int ATotalOutputDuration) {
  const auto job = FRunJobs.find(AIndex);
  if (job == FRunJobs.end()) return;
  job->OutputBytes = ACurrentSize;
  // The job's own row, wherever it is now; none when it was removed.
  QTreeWidgetItem* row = job->Row;
  if (!row) return;
  ListView1->scrollToItem(row);
  const int percentage = ProgressPercentage(ACurrentDuration, ATotalOutputDuration);
  // Without a total there is no percentage: the row and the bar keep what they show.
  if (percentage >= 0) row->setText(ColumnProgress, QString::number(percentage) + "%");
  // The outputs being written, together.
  int64_t outputBytes = 0;
  for (const TRunJob& written : FRunJobs) outputBytes += written.OutputBytes;
  StatusPanels[1]->setText("File Size : " + QString::number(outputBytes) + " Bytes");
  row->setText(ColumnFrames, AFrameNumber == -1 ? QString(" ") : QString::number(AFrameNumber));
  if (!RunActive()) return;  // a stopped job that is ending: the bars belong to no run
  FEstimate.Progress(TRunEstimate::TClock::now(), ACurrentDuration, ATotalOutputDuration, QueuedMs(), AIndex);
  StatusPanels[2]->setText(QString::fromStdString(FEstimate.Text()));
  // One file at a time, the bar is that file's; several at once, it is the run's.
  const int barPercentage = FRunSlots == 1 ? percentage : FEstimate.Percentage();
  if (barPercentage >= 0) ProgressBar1->setValue(barPercentage);
}

void TForm1::VorlanTerminate(int AIndex, bool AException, const QString& AMessage) {
  if (AIndex >= 0) {
    const auto job = FRunJobs.find(AIndex);
    const bool ended = job != FRunJobs.end() && !job->Ended;
    if (ended) {
      job->Ended = true;
      job->OutputBytes = 0;
    }
    // The queue's state first: what the row's new state sets off sees the job ended. After a stop
    // the run is over, whatever still ends.
    if (TimerConvertAgain->isActive()) FConverting = FPreparing || ConvertingJobs() > 0;
    if (FConverting) ShowConvertingStatus();
    if (ended) {
      const TRunJob endedJob = *job;
      if (endedJob.Row)
        EndRow(endedJob.Row, AException ? "Fail" : FStopConfirmed || endedJob.Skipped ? "Abort" : "Done",
               AException ? AMessage : endedJob.Notes);
      FEstimate.FileEnded(!AException, AIndex);
      // Its place in the component's list stays empty: the indexes of the jobs converting stay theirs.
      FVorlan.ReleaseJob(AIndex);
    }
  }
  if (FQueueFinished && AIndex < 0 && ConvertingJobs() == 0) {
    FVorlan.ClearJobs(TThreadWait::None);
    ProgressBar1->setValue(0);
    FConverting = false;
  }
}

// ---- Starting, continuing and stopping a run ----------------------------------------------------------

bool TForm1::RunActive() const { return FConverting || TimerConvertAgain->isActive(); }

int TForm1::ConvertingJobs() const {
  return static_cast<int>(std::count_if(FRunJobs.begin(), FRunJobs.end(), [](const TRunJob& job) { return !job.Ended; }));
}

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
  FRunJobs.clear();
  FCurrentRow = -1;
  FQueueFinished = false;
  FStartedRows = 0;
  FTally = {};
  FRunSlots = FOptions ? FOptions->SimultaneousConversions() : 1;
  FJobSlots.emplace(FRunSlots);
  // Every listed file is an input of the run: no output is named as one of them. The outputs of the
  // checked rows are named before any job starts, in the rows' order.
  std::vector<std::string> inputs;
  for (const QString& file : ListedFiles()) inputs.push_back(file.toStdString());
  FBuilder.StartRun(inputs);
  ReadControls();
  for (int index = 0; index < RowCount(); ++index)
    if (RowChecked(index)) FBuilder.NameOutput(Row(index)->text(ColumnFileName).toStdString());
  FEstimate.StartRun(TRunEstimate::TClock::now());
  if (FVorlan.JobsEnding()) {
    // A stopped job still finishes its output: the timer starts the first row once it has ended.
    FConverting = false;
    FIdleTicks = 0;
    return;
  }
  FJobSlots->MayStart(0);  // the first file starts now
  StartNextConversion();
}

void TForm1::StartNextConversion() {
  FPreparing = true;
  if (ConvertingJobs() == 0) {
    // No job converts: the component's list starts empty again.
    FVorlan.ClearJobs(TThreadWait::None);
    FRunJobs.clear();
    ++FJobGeneration;  // events of the jobs just cleared are not this run's
  }
  if (FRunSlots == 1) ProgressBar1->setValue(0);  // the bar shows the file about to start
  FIsLastRow = false;
  FQueueFinished = false;

  const int count = RowCount();
  ++FCurrentRow;
  while (FCurrentRow < count - 1 && !RowChecked(FCurrentRow)) ++FCurrentRow;
  FIsLastRow = FCurrentRow >= count - 1;

  if (RowChecked(FCurrentRow)) {
    QTreeWidgetItem* row = Row(FCurrentRow);
    const QString file = QFileInfo(row->text(ColumnFileName)).fileName();
    int checkedAhead = 0;
    for (int index = FCurrentRow; index < count; ++index) checkedAhead += RowChecked(index) ? 1 : 0;
    ++FStartedRows;
    FRowsOfRun = FStartedRows - 1 + checkedAhead;
    const TRunJob preparing{row, file, QString(), FStartedRows};
    ShowConvertingStatus(&preparing);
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
    if (outcome != TBuildOutcome::Built || jobIndex < 0) {
      FPreparing = false;
      RowRefused(row, QString::fromStdString(FVorlan.LastErrorText()));
      return;
    }
    TRunJob job = preparing;
    job.Notes = QString::fromStdString(FBuilder.Notes);
    FRunJobs.insert(jobIndex, job);
    FJobFiles.insert({FJobGeneration, jobIndex}, file);
    FEstimate.FileStarted(row->data(ColumnFileName, Qt::UserRole).toLongLong(), QueuedMs(), jobIndex);
    // A job that cannot start fails alone; one refused at its start reports its end by itself.
    if (!FVorlan.StartJob(jobIndex)) {
      const QString reason = QString::fromStdString(FVorlan.LastErrorText());
      FRunJobs.remove(jobIndex);
      FEstimate.FileEnded(false, jobIndex);
      FVorlan.ReleaseJob(jobIndex);
      FPreparing = false;
      RowRefused(row, reason);
      return;
    }
  }
  FPreparing = false;
  FConverting = ConvertingJobs() > 0;  // no job: nothing was checked, the timer ends the run
  FIdleTicks = 0;
  if (FIsLastRow) FQueueFinished = true;
}

void TForm1::RowRefused(QTreeWidgetItem* row, const QString& reason) {
  EndRow(row, "Fail", reason);
  FIdleTicks = 0;
  FConverting = ConvertingJobs() > 0;
  if (!FIsLastRow) return;  // the timer starts the next row
  FQueueFinished = true;
  if (FConverting) return;  // the run ends after the jobs still converting
  TimerConvertAgain->stop();
  ShowRunEnd();
  FVorlan.StopAll();
  ProgressBar1->setValue(0);
  EnableControls();
  TakeWaitingFiles();
}

void TForm1::TimerConvertAgainTimer() {
  if (FPreparing) return;
  const int converting = ConvertingJobs();
  if (FConverting && converting >= FJobSlots->Limit()) return;
  if (FQueueFinished) {
    if (FConverting) return;  // the last jobs still convert
    EndRun();
    return;
  }
  // The next row's output may be the one a stopped job still writes.
  if (FVorlan.JobsEnding()) return;
  // A place has been free for two ticks; "Auto" is asked on every tick after that.
  if (++FIdleTicks < 2 || !FJobSlots->MayStart(converting)) return;
  FIdleTicks = 0;
  FConverting = true;
  StartNextConversion();
}

void TForm1::EndRun() {
  TimerConvertAgain->stop();
  FVorlan.ClearJobs(TThreadWait::None);
  ShowRunEnd();
  ProgressBar1->setValue(0);
  EnableControls();
  FConverting = false;
  TakeWaitingFiles();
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

// While the question is open, every job converting holds still.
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

void TForm1::ShowConvertingStatus(const TRunJob* preparing) {
  QStringList numbers, files;
  for (const TRunJob& job : FRunJobs) {
    if (job.Ended) continue;
    numbers << QString::number(job.Number);
    files << job.File;
  }
  if (preparing) {
    numbers << QString::number(preparing->Number);
    files << preparing->File;
  }
  if (!numbers.isEmpty())
    ShowStatus(QString("Converting %1 of %2: %3").arg(numbers.join(", ")).arg(FRowsOfRun).arg(files.join(", ")));
}

std::optional<int64_t> TForm1::QueuedMs() const {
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
  return queuedMs;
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
  FRunJobs.clear();
  ListView1->clear();
  ShowIdleStatus();
}

void TForm1::ForgetRows(const QList<QTreeWidgetItem*>& rows) {
  for (TRunJob& job : FRunJobs)
    if (rows.contains(job.Row)) job.Row = nullptr;
  if (rows.contains(FSkipRow)) FSkipRow = nullptr;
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
