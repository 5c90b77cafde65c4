// The main window's controls, menus and layout, the binding of its drop-downs to the window model,
// and its opening and closing. The queue is in ConversionQueue.cpp, the file intake in FileIntake.cpp.
#include "MainForm.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "AdditionalOptionsForm.h"
#include "AppConfig.h"
#include "CopySettings.h"
#include "FileListView.h"
#include "FillComboOutputFormatPAS.h"
#include "HelpWindow.h"
#include "JobOptions.h"
#include "LogForm.h"
#include "ProgramFiles.h"
#include "UserDialogs.h"

namespace {

// The design's client area in pixels; FitWindowToContents uses these values as the smallest size
// the window may have.
constexpr int ClientWidth = 767;
constexpr int ClientHeight = 515;
// The visible row count of the format list when no options form is set, and the count FormCreate
// leaves in place.
constexpr int FormCreateDropDownRows = 25;
// Applied in FormCreate to every child widget that exists by then.
constexpr int ToolTipMilliseconds = 30000;

// A drop-down list that reports when it is about to open.
class TDropDownComboBox : public QComboBox {
 public:
  using QComboBox::QComboBox;
  std::function<void()> OnDropDown;
  // The handler runs before the list opens, so a change it makes, such as the visible row count,
  // applies to this opening.
  void showPopup() override {
    if (OnDropDown) OnDropDown();
    QComboBox::showPopup();
  }
};

QComboBox* NewDropDown(QWidget* parent, const char* name) {
  auto* combo = new QComboBox(parent);
  combo->setObjectName(name);
  // Each box widens to its longest item, so the settings groups grow to fit their lists.
  combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  return combo;
}

QPushButton* NewButton(QWidget* parent, const char* name, const QString& text, const QString& hint) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(name);
  button->setToolTip(hint);
  return button;
}

QLabel* NewLabel(QWidget* parent, const QString& text, QWidget* buddy) {
  auto* label = new QLabel(text, parent);
  // The buddy passes the label's & mnemonic to the control: Alt with that letter moves the focus
  // to it.
  label->setBuddy(buddy);
  return label;
}

// A settings group: one labelled drop-down a row.
void LayOutSettings(QGroupBox* group, std::initializer_list<std::pair<const char*, QComboBox*>> rows) {
  // The grid is created on the group, so the group owns it.
  auto* layout = new QGridLayout(group);
  int row = 0;
  for (const auto& [label, combo] : rows) {
    layout->addWidget(NewLabel(group, label, combo), row, 0);
    // The label goes in column 0 and the drop-down in column 1; the row advances only after both
    // are placed.
    layout->addWidget(combo, row++, 1);
  }
  // Only the drop-down column stretches, so the labels keep their width.
  layout->setColumnStretch(1, 1);
}

// The toolkit's drop-down shows the model's items and selection, without raising change events.
void ShowDropDown(QComboBox* combo, const TDropDown& dropDown) {
  // With signals blocked, clearing and refilling the box does not fire currentIndexChanged for
  // each step, so GreyIdleSettings does not run on half-built lists.
  const QSignalBlocker blocker(combo);
  combo->clear();
  for (const std::string& item : dropDown.Items) combo->addItem(QString::fromStdString(item));
  // An index past the end of the list becomes -1, which shows no selection; a -1 from the model
  // does the same.
  combo->setCurrentIndex(dropDown.ItemIndex < combo->count() ? dropDown.ItemIndex : -1);
}

}  // namespace

TForm1::TForm1(TUserDialogs& dialogs, QWidget* parent) : QMainWindow(parent), FDialogs(dialogs) {
  setObjectName("Form1");
  setWindowTitle("Clipvane");
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
  setWindowIcon(QIcon(":/clipvane.png"));
  // The log and help windows exist before the controls, and the controls before CreateMenus, whose
  // lambdas and list actions use ListView1, the buttons and the popup.
  FLogForm = new TLogForm(this, FDialogs);
  FHelpWindow = new THelpWindow(this);
  CreateControls();
  CreateMenus();
  // Engine events are connected only after the controls and menus are built.
  ConnectEngineEvents();
}

TForm1::~TForm1() {
  // No event may reach the window once its controls start to go.
  DetachEngineEvents();
  // The jobs are stopped first and only then cleared.
  FVorlan.StopAll();
  FVorlan.ClearJobs();
}

// ---- Controls -------------------------------------------------------------------------------------

void TForm1::CreateControls() {
  auto* central = new QWidget(this);
  setCentralWidget(central);

  ListView1 = new TFileListView(central);
  ListView1->setObjectName("ListView1");
  ListView1->setColumnCount(ColumnCount);
  ListView1->setHeaderLabels(
      {"Video File Name", "Video Size", "FrameRate", "Duration", "Output", "Progress", "Frames", QString()});
  // Each column before ColumnHidden gets its design width; every header except the file name is
  // centred.
  for (int column = 0; column < ColumnHidden; ++column) {
    ListView1->setColumnWidth(column, DesignColumnWidths[column]);
    if (column > 0) ListView1->headerItem()->setTextAlignment(column, Qt::AlignCenter);
  }
  ListView1->setColumnWidth(ColumnHidden, 0);
  // The last column has width 0 and stays hidden.
  ListView1->setColumnHidden(ColumnHidden, true);
  // Otherwise the hidden last column would take the spare width.
  ListView1->header()->setStretchLastSection(false);
  ListView1->setRootIsDecorated(false);
  ListView1->setUniformRowHeights(true);
  // Long paths lose their middle, so the start of the folder and the file name both stay visible.
  ListView1->setTextElideMode(Qt::ElideMiddle);
  ListView1->setAlternatingRowColors(true);
  ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
  ListView1->setSelectionMode(QAbstractItemView::ExtendedSelection);
  ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Right-clicks raise customContextMenuRequested, which CreateListActions connects to
  // ShowListPopup.
  ListView1->setContextMenuPolicy(Qt::CustomContextMenu);
  ListView1->setDragDropMode(QAbstractItemView::InternalMove);
  ListView1->setAcceptDrops(true);
  ListView1->viewport()->setAcceptDrops(true);
  // Drops land on the viewport, so both the viewport and the list accept them. This window filters
  // the viewport's events, and its eventFilter handles file drops and row moves.
  ListView1->viewport()->installEventFilter(this);
  ListView1->setMinimumHeight(200);
  StretchFileNameColumn();

  // The "&" marks each button's Alt key (the menus have F, O and H).
  ButtonAddFile = NewButton(central, "ButtonAddFile", "&Add Files", "Add Files to Convert");
  ButtonRemove = NewButton(central, "ButtonRemove", "&Remove", "Remove A Single File From List");
  ButtonClear = NewButton(central, "ButtonClear", "C&lear All ", "Clear All Files Listed");
  ButtonStopConvert = NewButton(central, "ButtonStopConvert", "&Stop Convert", "Stop Conversion");
  ButtonConvert = NewButton(central, "ButtonConvert", "&Convert Now !", "Start Conversion");
  ButtonStopSmall = NewButton(central, "ButtonStopSmall", "S&top", QString());
  ButtonBrowseForFolder = NewButton(central, "ButtonBrowseForFolder", "...", "Browse For Folder");

  EditOutputFolder = new QLineEdit(central);
  EditOutputFolder->setObjectName("EditOutputFolder");
  EditOutputFolder->setReadOnly(true);
  // Not editable by hand; the folder is set in code through SetOutputFolder, and ReadControls
  // reads it trimmed.
  EditOutputFolder->setEnabled(false);

  auto* outputFormat = new TDropDownComboBox(central);
  outputFormat->setObjectName("ComboOutputFormat");
  // Each opening first sets the visible row count from DropDownRowCount.
  outputFormat->OnDropDown = [this] { ComboOutputFormatDropDown(); };
  // The list opens below the box in every style, so that its visible row count applies (a style that
  // pops the list up over the box would show every row).
  outputFormat->setStyleSheet("QComboBox { combobox-popup: 0; }");
  ComboOutputFormat = outputFormat;

  auto* videoGroup = new QGroupBox(" Video Settings ", central);
  ComboVideoCodec = NewDropDown(videoGroup, "ComboVideoCodec");
  ComboVideoSize = NewDropDown(videoGroup, "ComboVideoSize");
  ComboVideoBitrate = NewDropDown(videoGroup, "ComboVideoBitrate");
  ComboVideoFramerate = NewDropDown(videoGroup, "ComboVideoFramerate");
  LayOutSettings(videoGroup, {{"Codec : ", ComboVideoCodec},
                              {"Size : ", ComboVideoSize},
                              {"Bitrate : ", ComboVideoBitrate},
                              {"Frame Rate : ", ComboVideoFramerate}});

  auto* audioGroup = new QGroupBox(" Audio Settings ", central);
  ComboAudioCodec = NewDropDown(audioGroup, "ComboAudioCodec");
  ComboAudioBitrate = NewDropDown(audioGroup, "ComboAudioBitrate");
  ComboAudioChannels = NewDropDown(audioGroup, "ComboAudioChannels");
  ComboSamplingRate = NewDropDown(audioGroup, "ComboSamplingRate");
  LayOutSettings(audioGroup, {{"Codec : ", ComboAudioCodec},
                              {"Bitrate : ", ComboAudioBitrate},
                              {"Channels : ", ComboAudioChannels},
                              {"Sample Rate : ", ComboSamplingRate}});

  ComboLetterBox = NewDropDown(central, "ComboLetterBox");
  ComboLetterBox->setToolTip("Add a letterbox to keep video aspect ratio");
  ComboAspectRatio = NewDropDown(central, "ComboAspectRatio");
  TrackBar1 = new QSlider(Qt::Horizontal, central);
  TrackBar1->setObjectName("TrackBar1");
  TrackBar1->setRange(0, VolumePositionCount - 1);
  // One slider position for each VolumeTable entry; a page step of 1 makes a click on the groove
  // move by one entry.
  TrackBar1->setPageStep(1);
  TrackBar1->setTickPosition(QSlider::TicksBelow);
  TrackBar1->setToolTip("100% is the original video volume");
  LabelVolume = new QLabel(central);
  LabelVolume->setObjectName("LabelVolume");
  // Wide enough for the longest label, "200%", plus 4 pixels, so the row does not shift as the
  // text changes.
  LabelVolume->setMinimumWidth(LabelVolume->fontMetrics().horizontalAdvance("200%") + 4);

  ProgressBar1 = new QProgressBar(central);
  ProgressBar1->setObjectName("ProgressBar1");
  ProgressBar1->setRange(0, 100);
  ProgressBar1->setValue(0);

  // Layout: the list, its buttons, the profile, the settings, the general options, the folder, the bar.
  auto* listButtons = new QHBoxLayout;
  listButtons->addWidget(ButtonAddFile);
  listButtons->addWidget(ButtonRemove);
  listButtons->addWidget(ButtonClear);
  listButtons->addStretch();
  listButtons->addWidget(ButtonStopConvert);
  listButtons->addWidget(ButtonConvert);

  auto* formatRow = new QHBoxLayout;
  formatRow->addWidget(NewLabel(central, "Output For&mat : ", ComboOutputFormat));
  formatRow->addWidget(ComboOutputFormat, 1);

  auto* settingsRow = new QHBoxLayout;
  settingsRow->addWidget(videoGroup, 1);
  settingsRow->addWidget(audioGroup, 1);

  auto* generalRow = new QHBoxLayout;
  generalRow->addWidget(NewLabel(central, "Video &Zoom : ", ComboLetterBox));
  generalRow->addWidget(ComboLetterBox);
  generalRow->addSpacing(12);
  generalRow->addWidget(NewLabel(central, "As&pect Ratio : ", ComboAspectRatio));
  generalRow->addWidget(ComboAspectRatio);
  generalRow->addSpacing(12);
  generalRow->addWidget(NewLabel(central, "&Volume : ", TrackBar1));
  generalRow->addWidget(TrackBar1, 1);
  generalRow->addWidget(LabelVolume);

  auto* folderRow = new QHBoxLayout;
  folderRow->addWidget(NewLabel(central, "Output Folder : ", EditOutputFolder));
  folderRow->addWidget(EditOutputFolder, 1);
  folderRow->addWidget(ButtonBrowseForFolder);

  auto* progressRow = new QHBoxLayout;
  progressRow->addWidget(ProgressBar1, 1);
  progressRow->addWidget(ButtonStopSmall);

  auto* layout = new QVBoxLayout(central);
  layout->addWidget(ListView1, 1);
  layout->addLayout(listButtons);
  layout->addLayout(formatRow);
  layout->addLayout(settingsRow);
  layout->addLayout(generalRow);
  layout->addLayout(folderRow);
  layout->addLayout(progressRow);

  static constexpr int PanelWidths[] = {150, 300, 50};
  // The first two panels keep their minimum widths; the third is added with stretch 1 and takes
  // the rest of the bar.
  for (int panel = 0; panel < 3; ++panel) {
    StatusPanels[panel] = new QLabel(this);
    StatusPanels[panel]->setObjectName(QString("StatusPanel%1").arg(panel));
    StatusPanels[panel]->setMinimumWidth(PanelWidths[panel]);
  }
  StatusPanels[0]->setText("Ready");
  statusBar()->setObjectName("StatusBar1");
  statusBar()->setSizeGripEnabled(true);
  statusBar()->addWidget(StatusPanels[0]);
  statusBar()->addWidget(StatusPanels[1]);
  statusBar()->addWidget(StatusPanels[2], 1);

  TimerConvertAgain = new QTimer(this);
  TimerConvertAgain->setObjectName("TimerConvertAgain");
  // 100 ms; the timer does not run until something starts it.
  TimerConvertAgain->setInterval(100);

  connect(ButtonAddFile, &QPushButton::clicked, this, &TForm1::ButtonAddFileClick);
  connect(ButtonRemove, &QPushButton::clicked, this, &TForm1::DeleteSelectedItem1Click);
  connect(ButtonClear, &QPushButton::clicked, this, &TForm1::ClearAllItems1Click);
  connect(ButtonStopConvert, &QPushButton::clicked, this, &TForm1::ButtonStopConvertClick);
  // The small Stop button clicks the large one, so both go through ButtonStopConvertClick, and
  // nothing happens while the large one is disabled.
  connect(ButtonStopSmall, &QPushButton::clicked, ButtonStopConvert, &QPushButton::click);
  connect(ButtonConvert, &QPushButton::clicked, this, &TForm1::ButtonConvertClick);
  connect(ButtonBrowseForFolder, &QPushButton::clicked, this, &TForm1::ButtonBrowseForFolderClick);
  // activated fires only when the user picks an item, not on setCurrentIndex, so the code that
  // fills or selects the list does not start a format change.
  connect(ComboOutputFormat, &QComboBox::activated, this, &TForm1::ComboOutputFormatChange);
  connect(TrackBar1, &QSlider::valueChanged, this, &TForm1::TrackBar1Change);
  // Picking a codec by hand re-greys the settings; ShowDropDown blocks this signal and calls
  // GreyIdleSettings itself at the end.
  connect(ComboVideoCodec, &QComboBox::currentIndexChanged, this, &TForm1::GreyIdleSettings);
  connect(ComboAudioCodec, &QComboBox::currentIndexChanged, this, &TForm1::GreyIdleSettings);
  connect(TimerConvertAgain, &QTimer::timeout, this, &TForm1::TimerConvertAgainTimer);
}

void TForm1::CreateMenus() {
  // Adds a named item with its shortcut and handler to the menu; CreateListActions and the tests
  // can find the item by its object name.
  auto addAction = [this](QMenu* menu, const char* name, const QString& text, const QKeySequence& shortcut,
                          const std::function<void()>& handler) {
    QAction* action = menu->addAction(text);
    action->setObjectName(name);
    action->setShortcut(shortcut);
    connect(action, &QAction::triggered, this, handler);
    return action;
  };

  QMenu* file = menuBar()->addMenu("&File");
  file->setObjectName("File1");
  // A click on a disabled button does nothing, so the menu item obeys the button's enabled state
  // and runs the same handler.
  addAction(file, "AddFiles1", "&Add Files", QKeySequence(Qt::CTRL | Qt::Key_O), [this] { ButtonAddFile->click(); });
  file->addSeparator();
  addAction(file, "Convert1", "&Convert", QKeySequence(Qt::CTRL | Qt::Key_Return), [this] { ButtonConvert->click(); });
  file->addSeparator();
  addAction(file, "Exit1", "E&xit", QKeySequence(Qt::CTRL | Qt::Key_Q), [this] { Exit1Click(); });

  QMenu* options = menuBar()->addMenu("&Options");
  options->setObjectName("Options1");
  addAction(options, "SetGeneralOptions1", "Set Additional &Options", QKeySequence(), [this] {
    // FOptions stays null until SetOptionsForm is called; until then this item does nothing.
    if (FOptions) FOptions->ShowNonModal();
  });
  options->addSeparator();
  addAction(options, "ActivityLog1", "Activity &Log", QKeySequence(Qt::CTRL | Qt::Key_L),
            [this] { FLogForm->ShowNonModal(); });

  QMenu* help = menuBar()->addMenu("&Help");
  help->setObjectName("Help1");
  addAction(help, "OpenHelpFile1", "Open &Help File", QKeySequence::HelpContents, [this] { OpenHelpFile1Click(); });
  help->addSeparator();
  addAction(help, "VisitOurWebsite1", "&Visit Quillfen Website", QKeySequence(), [this] { VisitOurWebsite1Click(); });
  help->addSeparator();
  addAction(help, "About1", "&About", QKeySequence(), [this] { About1Click(); });
  FMainMenus = {file, options, help};

  PopupListView1 = new QMenu(this);
  PopupListView1->setObjectName("PopupListView1");
  addAction(PopupListView1, "CheckAllItems1", "Check All Items", QKeySequence(), [this] { CheckAllItems1Click(); });
  addAction(PopupListView1, "UncheckAllItems1", "Uncheck All Items", QKeySequence(),
            [this] { UncheckAllItems1Click(); });
  PopupListView1->addSeparator();
  addAction(PopupListView1, "DeleteSelectedItem1", "Remove Selected Item", QKeySequence(),
            [this] { DeleteSelectedItem1Click(); });
  addAction(PopupListView1, "ClearAllItems1", "Clear All Items", QKeySequence(), [this] { ClearAllItems1Click(); });
  // Adds the output actions and their separator after these items, so it needs PopupListView1 to
  // exist.
  CreateListActions();

  // The Delete key removes the selected rows as "Remove" does, and only when it may.
  auto* remove = new QAction(ListView1);
  remove->setObjectName("DeleteKey");
  remove->setShortcut(QKeySequence::Delete);
  // The action belongs to ListView1 and fires only while the list, or a child of it, has the
  // focus.
  remove->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  // It goes through the button, so Delete does nothing while Remove is disabled.
  connect(remove, &QAction::triggered, ButtonRemove, &QPushButton::click);
  ListView1->addAction(remove);
}

void TForm1::SetOptionsForm(TForm4* form) {
  FOptions = form;
  // The options form reports its row setting, and the format list takes it at once.
  FOptions->OnDropDownItemsChange = [this](int rows) { ComboOutputFormat->setMaxVisibleItems(rows); };
}

void TForm1::FormCreate() {
  ApplySystemFont(*this);
  for (QWidget* widget : findChildren<QWidget*>()) widget->setToolTipDuration(ToolTipMilliseconds);
  // The slider starts at position 5; the explicit call sets the label even when setValue changes
  // nothing and so emits no signal.
  TrackBar1->setValue(5);
  TrackBar1Change(5);
  FillOutputFormatList(FModel);
  // All profiles are visible while ShowModelLists fills the list; afterwards the count is
  // FormCreateDropDownRows.
  ComboOutputFormat->setMaxVisibleItems(OutputFormatCount);
  ShowModelLists();
  ComboOutputFormat->setMaxVisibleItems(FormCreateDropDownRows);
  TimerConvertAgain->stop();
  SetTabOrder();
  FitWindowToContents();
  // Runs after the fitting, so a restored geometry replaces the fitted size; its result is kept in
  // FLayoutRestored.
  FLayoutRestored = RestoreWindowLayout();
}

// The design's 767 x 515 client area, or larger where the desktop's font needs more, is the window's
// first and smallest size; it grows as the user likes.
void TForm1::FitWindowToContents() {
  const QSize needed = sizeHint();
  const int menuHeight = menuBar()->sizeHint().height();
  // Example: a size hint of 700 x 560 and a menu bar 25 high give a minimum of max(767, 700) = 767
  // by max(515 + 25, 560) = 560.
  setMinimumSize(std::max(ClientWidth, needed.width()), std::max(ClientHeight + menuHeight, needed.height()));
  // The window opens at its minimum size.
  resize(minimumSize());
}

// The Tab key walks the controls as they are laid out: top to bottom, left to right.
void TForm1::SetTabOrder() {
  QWidget* const order[] = {ListView1,         ButtonAddFile,       ButtonRemove,          ButtonClear,
                            ButtonStopConvert, ButtonConvert,       ComboOutputFormat,     ComboVideoCodec,
                            ComboVideoSize,    ComboVideoBitrate,   ComboVideoFramerate,   ComboAudioCodec,
                            ComboAudioBitrate, ComboAudioChannels,  ComboSamplingRate,     ComboLetterBox,
                            ComboAspectRatio,  TrackBar1,           EditOutputFolder,      ButtonBrowseForFolder,
                            ButtonStopSmall};
  // Each control is paired with the next one: 20 calls for the 21 controls, in the order they are
  // laid out.
  for (size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);
}

// ---- Model and controls ----------------------------------------------------------------------------

void TForm1::ShowModelLists() {
  // The format list goes first; it also disables its separator rows.
  ShowOutputFormatList();
  ShowDropDown(ComboVideoCodec, FModel.ComboVideoCodec);
  ShowDropDown(ComboVideoSize, FModel.ComboVideoSize);
  ShowDropDown(ComboVideoBitrate, FModel.ComboVideoBitrate);
  ShowDropDown(ComboVideoFramerate, FModel.ComboVideoFramerate);
  ShowDropDown(ComboAudioCodec, FModel.ComboAudioCodec);
  ShowDropDown(ComboAudioBitrate, FModel.ComboAudioBitrate);
  ShowDropDown(ComboAudioChannels, FModel.ComboAudioChannels);
  ShowDropDown(ComboSamplingRate, FModel.ComboSamplingRate);
  ShowDropDown(ComboAspectRatio, FModel.ComboAspectRatio);
  ShowDropDown(ComboLetterBox, FModel.ComboLetterBox);
  // Called once at the end, because the blocked signals did not run it for each codec list.
  GreyIdleSettings();
}

void TForm1::ReadControls() {
  // Reverses ShowModelLists: each control's current index goes back into the model, where -1 means
  // no selection.
  FModel.ComboOutputFormat.ItemIndex = ComboOutputFormat->currentIndex();
  FModel.ComboVideoCodec.ItemIndex = ComboVideoCodec->currentIndex();
  FModel.ComboVideoSize.ItemIndex = ComboVideoSize->currentIndex();
  FModel.ComboVideoBitrate.ItemIndex = ComboVideoBitrate->currentIndex();
  FModel.ComboVideoFramerate.ItemIndex = ComboVideoFramerate->currentIndex();
  FModel.ComboAudioCodec.ItemIndex = ComboAudioCodec->currentIndex();
  FModel.ComboAudioBitrate.ItemIndex = ComboAudioBitrate->currentIndex();
  FModel.ComboAudioChannels.ItemIndex = ComboAudioChannels->currentIndex();
  FModel.ComboSamplingRate.ItemIndex = ComboSamplingRate->currentIndex();
  FModel.ComboAspectRatio.ItemIndex = ComboAspectRatio->currentIndex();
  FModel.ComboLetterBox.ItemIndex = ComboLetterBox->currentIndex();
  FModel.EditOutputFolder = EditOutputFolder->text().trimmed().toStdString();
  // False while no options form is set.
  FModel.CheckBoxOverWrite = FOptions && FOptions->CheckBoxOverWrite->isChecked();
  FModel.TrackBar1 = TrackBar1->value();
}

void TForm1::TrackBar1Change(int position) {
  FModel.TrackBar1 = position;
  // The clamp keeps VolumeTable's index in range even for a position outside the slider's range.
  LabelVolume->setText(VolumeTable[std::clamp(position, 0, VolumePositionCount - 1)].Label);
}

// The settings that do not act on a copied stream are greyed while "Copy" is its codec; the others
// are enabled. Not during a run, which greys them all.
void TForm1::GreyIdleSettings() {
  const std::vector<std::string> idle =
      IdleSettings(ComboVideoCodec->currentText().toStdString(), ComboAudioCodec->currentText().toStdString());
  for (QWidget* control : std::initializer_list<QWidget*>{ComboVideoSize, ComboVideoBitrate, ComboVideoFramerate,
                                                          ComboAspectRatio, ComboLetterBox, ComboAudioBitrate,
                                                          ComboAudioChannels, ComboSamplingRate, TrackBar1}) {
    // A control is enabled unless IdleSettings names its object name, so those names must match
    // the ones set in CreateControls.
    const bool applies = std::find(idle.begin(), idle.end(), control->objectName().toStdString()) == idle.end();
    control->setEnabled(applies);
    // The volume label follows the slider's state.
    if (control == TrackBar1) LabelVolume->setEnabled(applies);
  }
}

// FormCreateDropDownRows until an options form is set; after that, its spin box.
int TForm1::DropDownRowCount() const { return FOptions ? FOptions->SpinEdit1->value() : FormCreateDropDownRows; }

void TForm1::ComboOutputFormatChange() {
  // The model must hold the controls' current choices before SelectOutputFormat decides.
  ReadControls();
  const bool accepted = SelectOutputFormat(FModel);
  // The lists are shown again even when the choice is refused, which puts the model's selection
  // back on screen.
  ShowModelLists();
  if (!accepted) return;
  const QString key = QString::fromStdString(FModel.CurrentFormatKey);
  // Only an accepted profile renames the Output column, on every row.
  for (int row = 0; row < RowCount(); ++row) Row(row)->setText(ColumnOutput, key);
  ComboOutputFormat->setMaxVisibleItems(DropDownRowCount());
}

// Reads the options form's value again just before each opening, so a change there shows the next
// time the list opens.
void TForm1::ComboOutputFormatDropDown() { ComboOutputFormat->setMaxVisibleItems(DropDownRowCount()); }

// ---- Opening and closing ---------------------------------------------------------------------------

void TForm1::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // FShown keeps this to the first showing; later shows, such as after a minimise, change nothing.
  if (FShown) return;
  FShown = true;
  // Runs the format change once, so the model, the lists and each row's Output column agree on the
  // selected profile.
  ComboOutputFormatChange();
}

void TForm1::closeEvent(QCloseEvent* event) {
  // An intake ends after the file it is probing.
  if (FAddingFiles) FEndIntake = true;
  if (RunActive()) {
    // As the stop button, also between two rows: the running job's output is finished (as an
    // aborted one), or the run goes on.
    const bool stop = FConverting ? ConfirmStop() : FDialogs.AskYesNo(this, "Stop all conversions?", "Confirmation");
    if (!stop) {
      event->ignore();
      return;
    }
    // Set before StopRun is called.
    FStopConfirmed = true;
    StopRun();
  }
  // Events are detached and the jobs stopped before the window accepts the close and the
  // application quits.
  DetachEngineEvents();
  FVorlan.StopAll();
  event->accept();
  // The window closes: its settings are saved (a failure is ignored).
  if (FOptions) FOptions->SaveSettings();
  // Saved whatever the options form's save did.
  SaveWindowLayout();
  QApplication::quit();  // also when a dialog of the program is still open
}

// ---- Settings ----------------------------------------------------------------------------------------

QString TForm1::OutputFolder() const { return EditOutputFolder->text(); }

void TForm1::SetOutputFolder(const QString& folder) { EditOutputFolder->setText(folder); }

int TForm1::OutputFormatPosition() const { return ComboOutputFormat->currentIndex(); }

void TForm1::SelectOutputFormatPosition(int position) {
  // A position past the list becomes -1, which shows no selection.
  FModel.ComboOutputFormat.ItemIndex = position < ComboOutputFormat->count() ? position : -1;
  // Rebuilds the list, so the separators are disabled again.
  ShowOutputFormatList();
}

// The profiles, with the separator lines greyed: the arrow keys and the mouse wheel step over them and
// the open list does not take them.
void TForm1::ShowOutputFormatList() {
  ShowDropDown(ComboOutputFormat, FModel.ComboOutputFormat);
  // This assumes the combo box's own item model, which is a QStandardItemModel; each rebuild makes
  // new items, so the separators are disabled again every time.
  auto* items = qobject_cast<QStandardItemModel*>(ComboOutputFormat->model());
  for (int row = 0; row < ComboOutputFormat->count(); ++row)
    if (IsSeparator(ComboOutputFormat->itemText(row).toStdString())) items->item(row)->setEnabled(false);
}

int TForm1::LetterBoxPosition() const { return ComboLetterBox->currentIndex(); }

void TForm1::SelectLetterBoxPosition(int position) {
  // As with the format list, a position past the end shows no selection.
  FModel.ComboLetterBox.ItemIndex = position < ComboLetterBox->count() ? position : -1;
  ShowDropDown(ComboLetterBox, FModel.ComboLetterBox);
}

// ---- Help ------------------------------------------------------------------------------------------

void TForm1::OpenHelpFile1Click() { FHelpWindow->ShowPage(HelpFilePath(QApplication::applicationDirPath())); }

// Goes through OpenExternally with the configured address.
void TForm1::VisitOurWebsite1Click() { OpenExternally(CLIPVANE_WEBSITE); }

void TForm1::About1Click() {
  // Nothing shows while FAbout is null; exec blocks until the dialog is closed.
  if (FAbout) FAbout->exec();
}

// Closes as the window's close button does: a run is asked about, the settings are saved.
void TForm1::Exit1Click() { close(); }
