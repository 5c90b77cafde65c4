// The main window: the file list, the output profile and its settings, the output folder, and the
// conversion queue that converts the checked rows in list order, one engine job at a time or, as the
// additional options say, several at once.
// The window holds no conversion logic of its own: its drop-downs mirror the window model, the job
// builder turns a row into a job, and the engine component runs it. The component's events arrive on
// worker threads and are handed to the window's thread in order, with queued calls.
#pragma once

#include <QHash>
#include <QMainWindow>
#include <QMap>
#include <atomic>
#include <functional>
#include <optional>

#include "DesktopSession.h"
#include "FFmpegComponent.h"
#include "JobBuilder.h"
#include "JobSlots.h"
#include "RunEstimate.h"
#include "RunTally.h"
#include "WindowModel.h"

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;
class QSlider;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;
class QPoint;
class QDialog;
class TForm4;
class TLogForm;
class THelpWindow;
class TUserDialogs;

// The list's columns; a row's sub-items are the columns after the caption.
enum TListColumn {
  ColumnFileName,
  ColumnVideoSize,
  ColumnFrameRate,
  ColumnDuration,
  ColumnOutput,
  ColumnProgress,
  ColumnFrames,
  ColumnHidden,  // the seventh sub-item, never shown
  ColumnCount
};
// The designed widths of the shown columns; a column is wider where its texts need it.
constexpr int DesignColumnWidths[] = {300, 90, 90, 60, 65, 57, 60};

// What a row keeps of its file's length, in milliseconds, beside the texts (for the time left).
constexpr qint64 DurationOfUnreadableFile = -1;  // the probe could not open it
constexpr qint64 DurationUnknown = -2;           // the container gives no length

class TForm1 : public QMainWindow {
  Q_OBJECT
 public:
  explicit TForm1(TUserDialogs& dialogs, QWidget* parent = nullptr);
  ~TForm1() override;

  // Window set-up after the media libraries are bound: volume, format list, aspect and letterbox
  // items, the timer off.
  void FormCreate();
  // The additional-options dialog, whose check box and spin box the window reads.
  void SetOptionsForm(TForm4* form);

  // Adds files through the same intake as the open dialog (command line, drops, a later start);
  // folders bring the media files inside them. Files that arrive during a run or an intake wait for
  // its end; no output of the running list is named as one of them.
  void AddFiles(const QStringList& files);

  // The controls the settings store reads and restores. Selecting from here raises no change event; a
  // position past the end of a drop-down leaves it without a selection.
  QString OutputFolder() const;
  void SetOutputFolder(const QString& folder);
  int OutputFormatPosition() const;
  void SelectOutputFormatPosition(int position);
  int LetterBoxPosition() const;
  void SelectLetterBoxPosition(int position);

  ZUVerivERO& Vorlan() { return FVorlan; }
  TWindowModel& Model() { return FModel; }

  // Handlers of the controls and the queue, named as the controls' events.
  void ButtonAddFileClick();
  void ButtonConvertClick();
  void ButtonStopConvertClick();
  void ButtonBrowseForFolderClick();
  void DeleteSelectedItem1Click();
  void ClearAllItems1Click();
  void CheckAllItems1Click();
  void UncheckAllItems1Click();
  void ComboOutputFormatChange();
  void ComboOutputFormatDropDown();
  void TimerConvertAgainTimer();
  void Exit1Click();
  void SkipThisFile1Click();
  void OpenHelpFile1Click();
  void VisitOurWebsite1Click();
  void About1Click();

  // The window's size, position and column widths in the settings file; restoring tells whether a
  // size and position were there.
  void SaveWindowLayout() const;
  bool RestoreWindowLayout();
  bool LayoutRestored() const { return FLayoutRestored; }

  // The about box, the activity log and the help window.
  void SetAboutForm(QDialog* form) { FAbout = form; }
  TLogForm& LogForm() { return *FLogForm; }
  THelpWindow& HelpWindow() { return *FHelpWindow; }

  // The queue's state (read by tests).
  bool Converting() const { return FConverting; }
  bool AddingFiles() const { return FAddingFiles; }
  bool QueueFinished() const { return FQueueFinished; }
  int CurrentRow() const { return FCurrentRow; }
  // A run is on: a row is being converted, or the timer waits to start the next one.
  bool RunActive() const;
  // How many jobs of this run convert now.
  int ConvertingJobs() const;

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void CreateControls();
  void CreateMenus();
  void ConnectEngineEvents();
  void DetachEngineEvents();
  void FitWindowToContents();
  void SetTabOrder();
  void StretchFileNameColumn();
  void ShowOutputFormatList();

  // Model and controls.
  void ShowModelLists();
  void ReadControls();
  void TrackBar1Change(int position);
  void GreyIdleSettings();
  int DropDownRowCount() const;

  // The queue.
  // A job of this run: the row it converts (null once the row is removed) and what its row shows.
  struct TRunJob {
    QTreeWidgetItem* Row = nullptr;
    QString File;              // the row's file name, for the log
    QString Notes;             // what the job does otherwise than asked (the row's tool tip when done)
    int Number = 0;            // the how-manieth row this run started
    bool Skipped = false;      // stopped alone: it ends "Abort" and the run goes on
    bool Ended = false;        // its termination has arrived
    int64_t OutputBytes = 0;   // its output's size as last reported, while it is written
  };
  void StartNextConversion();
  // A row failed before its job could run; the run ends when it was the last and no job converts.
  void RowRefused(QTreeWidgetItem* row, const QString& reason);
  // The run's end after its last row: the message, the controls back.
  void EndRun();
  void VorlanProgress(int AIndex, int AFrameNumber, int ACurrentDuration, int64_t ACurrentSize,
                      int ATotalOutputDuration);
  void VorlanTerminate(int AIndex, bool AException, const QString& AMessage);
  // "Converting 2 of 5: b.avi" for the files being converted (and the one being prepared).
  void ShowConvertingStatus(const TRunJob* preparing = nullptr);
  // The milliseconds of the checked rows after the last one started; none when one is not known.
  std::optional<int64_t> QueuedMs() const;
  // Asks "Stop all conversions?" while a job converts (pausing it meanwhile); true to stop.
  bool ConfirmStop();
  // Ends the run after a stop: no further row, the controls back.
  void StopRun();
  // The run is over: the message that says how it ended.
  void ShowRunEnd();
  // A row of this run ended: its state and the reason of a failure, counted for the run's end.
  void EndRow(QTreeWidgetItem* row, const QString& state, const QString& reason);
  void DisableControls();
  void EnableControls();
  void SetControlsEnabled(bool enabled);
  void NotifyRunEnd();

  // Rows.
  QTreeWidgetItem* Row(int index) const;
  int RowCount() const;
  bool RowChecked(int index) const;
  void SetRowState(QTreeWidgetItem* row, const QString& text, const QString& reason);
  // A failure's reason is also a line of the activity log, naming the row's file.
  void LogFailure(const QTreeWidgetItem* row, const QString& state, const QString& reason);
  void ClearProgressColumns();
  QStringList ListedFiles() const;
  // Rows are about to be deleted: an ending job's events no longer have a row.
  void ForgetRows(const QList<QTreeWidgetItem*>& rows);
  // The columns after the file name as wide as their longest text, at least as designed.
  void FitColumns();
  void ShowStatus(const QString& text);
  // "Ready", without an output size or a time left.
  void ShowIdleStatus();

  // The list's popups, a done row's output, and rows moved by dragging.
  void CreateListActions();
  void ShowListPopup(const QPoint& position);
  // The job "Skip This File" stops: the one converting the row the popup was asked for or, one file
  // at a time, the job converting; -1 when none.
  int SkipTarget() const;
  void ShowOutputActions(bool shown);
  QString DoneOutput(const QTreeWidgetItem* row) const;  // empty unless the row ended "Done"
  void OpenOutputFolder(const QString& output);
  void PlayOutput(const QString& output);
  void MoveRows(QList<int> rows, int before);
  bool RowDragEvent(QEvent* event);  // false when the drag carries no rows of the list

  // File intake.
  // What an intake does with the "Progress" and "Frames" columns of the rows already listed.
  enum class TRowStates { Clear, Keep };
  void RunIntake(const std::function<QStringList()>& chooseFiles, TRowStates states = TRowStates::Clear);
  void AddFileRows(const QStringList& names);
  // False when the file is not listed: the probe cannot read it and unreadable files are not listed.
  bool AddFileRow(const QString& path, bool listUnreadable);
  // Files that arrived during a run are listed once it is over.
  void TakeWaitingFiles();

  TUserDialogs& FDialogs;
  TForm4* FOptions = nullptr;
  QDialog* FAbout = nullptr;
  TLogForm* FLogForm;
  THelpWindow* FHelpWindow;
  TWindowModel FModel;
  ZUVerivERO FVorlan;
  TJobBuilder FBuilder{FVorlan, FModel};
  TRunEstimate FEstimate;
  TDesktopSession FDesktop;

  // Queue state.
  bool FConverting = false;
  bool FStopConfirmed = false;
  int FCurrentRow = -1;
  bool FIsLastRow = false;
  bool FQueueFinished = false;
  int FIdleTicks = 0;
  bool FAddingFiles = false;
  bool FEndIntake = false;      // the window closes: the intake stops after the current file
  QStringList FWaitingFiles;    // arrived during a run or an intake
  int FRunSlots = 1;            // the setting of this run: files converted at once, or TJobSlots::Auto
  std::optional<TJobSlots> FJobSlots;  // whether another file may start now
  bool FPreparing = false;      // a row's job is being built
  QMap<int, TRunJob> FRunJobs;  // by job index, the jobs since the component's list was last emptied
  int FStartedRows = 0;         // rows this run has started
  int FRowsOfRun = 0;           // the rows this run converts, as counted at the last start
  QTreeWidgetItem* FSkipRow = nullptr;  // the row the converting popup was asked for
  TRunTally FTally;             // how this run's rows ended
  bool FShown = false;
  bool FLayoutRestored = false;
  // Counts the times the component's list was emptied for new jobs; an event of a job of an earlier
  // list that arrives late is dropped.
  std::atomic<int> FJobGeneration{0};
  QMap<std::pair<int, int>, QString> FJobFiles;  // by generation and job index, the file name, for the log

  // Controls.
  QTreeWidget* ListView1;
  QPushButton* ButtonAddFile;
  QPushButton* ButtonRemove;
  QPushButton* ButtonClear;
  QPushButton* ButtonStopConvert;
  QPushButton* ButtonConvert;
  QPushButton* ButtonStopSmall;
  QPushButton* ButtonBrowseForFolder;
  QLineEdit* EditOutputFolder;
  QComboBox* ComboOutputFormat;
  QComboBox* ComboVideoCodec;
  QComboBox* ComboVideoSize;
  QComboBox* ComboVideoBitrate;
  QComboBox* ComboVideoFramerate;
  QComboBox* ComboAudioCodec;
  QComboBox* ComboAudioBitrate;
  QComboBox* ComboAudioChannels;
  QComboBox* ComboSamplingRate;
  QComboBox* ComboLetterBox;
  QComboBox* ComboAspectRatio;
  QSlider* TrackBar1;
  QLabel* LabelVolume;
  QProgressBar* ProgressBar1;
  QLabel* StatusPanels[3];
  QMenu* PopupListView1;
  QMenu* PopupConverting;  // the list's popup during a run
  QAction* OpenOutputFolder1;
  QAction* PlayOutput1;
  QTimer* TimerConvertAgain;
  QList<QMenu*> FMainMenus;
  bool FPopupEnabled = true;
};
