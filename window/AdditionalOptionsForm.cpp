/*
 * Builds the non-modal options dialog and moves the persistent settings between the settings store
 * and the controls of this dialog and of the main window. The constructor lays out the controls
 * with their defaults, then calls LoadSettings, so any saved values replace those defaults.
 * LoadSettings reads the five design values in a fixed order and stops at the first unreadable
 * one, then writes the whole set back through SaveSettings. The simultaneous-conversions value is
 * read apart from that chain. Done only hides the dialog, so its controls keep their values for
 * the next ShowNonModal.
 */
#include "AdditionalOptionsForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QDir>
#include <QSettings>
#include <QStandardPaths>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>

#include "EncodePipeline.h"
#include "MainForm.h"
#include "ProgramFiles.h"

namespace {

// The stored integer of a value; false when it is missing or not a whole number.
bool ReadInteger(const QSettings& store, const char* name, int& number) {
  bool ok = false;
  // Trimming first lets " 12 " read as 12. Text such as "true", or an absent value, fails, leaving
  // number at 0 and ok false.
  number = store.value(name).toString().trimmed().toInt(&ok);
  return ok;
}

// A Boolean stored as the integer 0 or 1 (any other integer is true; "true" and "false" are read too).
bool ReadBoolean(const QSettings& store, const char* name, bool& flag) {
  int number = 0;
  if (ReadInteger(store, name, number)) {
    flag = number != 0;
    return true;
  }
  // Only reached when the value is not an integer, so "1" never gets here. The comparison ignores
  // case, so " TRUE " reads as true.
  const QString text = store.value(name).toString().trimmed().toLower();
  if (text != "true" && text != "false") return false;
  flag = text == "true";
  return true;
}

// Before any folder was chosen: the user's videos folder, created when missing (empty where the
// desktop names none).
QString FirstOutputFolder() {
  const QString videos = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
  // mkpath also returns true for a folder that already exists, so only a failed creation gives the
  // empty result.
  if (videos.isEmpty() || !QDir().mkpath(videos)) return QString();
  return QDir::toNativeSeparators(videos);
}

}  // namespace

TForm4::TForm4(TForm1* mainWindow) : QDialog(mainWindow), FMainWindow(mainWindow) {
  setObjectName("Form4");
  setWindowTitle("Additional Options");
  setWindowFlags(Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::MSWindowsFixedSizeDialogHint);
  setModal(false);

  auto* group = new QGroupBox(" Additional Options ", this);
  CheckBoxOverWrite = new QCheckBox("Overwrite Existing File With The Same Name", group);
  CheckBoxOverWrite->setObjectName("CheckBoxOverWrite");
  SpinEdit1 = new QSpinBox(group);
  SpinEdit1->setObjectName("SpinEdit1");
  // A stored value outside 26 to 47 is clamped by the spin box when LoadSettings applies it.
  SpinEdit1->setRange(26, 47);
  SpinEdit1->setValue(27);
  auto* spinLabel = new QLabel(" Drop Down Items in Output Format List", group);
  spinLabel->setObjectName("LabelDropDownItems");
  spinLabel->setBuddy(SpinEdit1);

  ComboSimultaneousConversions = new QComboBox(group);
  ComboSimultaneousConversions->setObjectName("ComboSimultaneousConversions");
  // Index and data agree: index 0 carries 0 for "Auto", and index n carries n.
  // SetSimultaneousConversions relies on this.
  ComboSimultaneousConversions->addItem("Auto", 0);
  for (int count = 1; count <= AvailableCpuCount(); ++count)
    ComboSimultaneousConversions->addItem(QString::number(count), count);
  ComboSimultaneousConversions->setToolTip(
      "How many files a run converts at once. Audio files and short clips convert sooner side by side;\n"
      "\"Auto\" starts another file while the processors are not busy.");
  // Selects "1" before any saved value is loaded.
  SetSimultaneousConversions(1);
  auto* simultaneousLabel = new QLabel("Simultaneous conversions", group);
  simultaneousLabel->setObjectName("LabelSimultaneousConversions");
  simultaneousLabel->setBuddy(ComboSimultaneousConversions);

  auto* spinRow = new QHBoxLayout;
  spinRow->addWidget(SpinEdit1);
  spinRow->addWidget(spinLabel, 1);
  auto* simultaneousRow = new QHBoxLayout;
  simultaneousRow->addWidget(ComboSimultaneousConversions);
  simultaneousRow->addWidget(simultaneousLabel, 1);
  auto* groupLayout = new QVBoxLayout(group);
  groupLayout->addWidget(CheckBoxOverWrite);
  groupLayout->addLayout(spinRow);
  groupLayout->addLayout(simultaneousRow);

  auto* button1 = new QPushButton("Done", this);
  button1->setObjectName("Button1");
  button1->setDefault(true);
  auto* buttonRow = new QHBoxLayout;
  buttonRow->addStretch();
  buttonRow->addWidget(button1);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(group);
  layout->addLayout(buttonRow);
  // The dialog takes its layout's size hint and cannot be resized.
  layout->setSizeConstraint(QLayout::SetFixedSize);

  connect(SpinEdit1, &QSpinBox::valueChanged, this, &TForm4::SpinEdit1Change);
  connect(button1, &QPushButton::clicked, this, &TForm4::Button1Click);

  ApplySystemFont(*this);
  LoadSettings();
}

void TForm4::ShowNonModal() {
  adjustSize();
  // adjustSize runs first so that rect() holds the current size used for centring.
  if (QWidget* owner = parentWidget()) move(owner->geometry().center() - rect().center());
  show();
  raise();
  activateWindow();
}

void TForm4::SpinEdit1Change(int value) {
  if (OnDropDownItemsChange) OnDropDownItemsChange(value);
}

void TForm4::Button1Click() { hide(); }

int TForm4::SimultaneousConversions() const { return ComboSimultaneousConversions->currentData().toInt(); }

// A number past the CPUs the process may use is that number; a negative one leaves the choice as it is.
void TForm4::SetSimultaneousConversions(int count) {
  if (count < 0) return;
  // The index is the count itself, capped at the last entry. With four CPUs the list holds Auto,
  // 1, 2, 3, 4, so 6 selects index 4 ("4") and 0 selects "Auto".
  ComboSimultaneousConversions->setCurrentIndex(std::min(count, ComboSimultaneousConversions->count() - 1));
}

void TForm4::LoadSettings() {
  QSettings store;
  FMainWindow->SetOutputFolder(store.contains("Output Folder") ? store.value("Output Folder").toString()
                                                               : FirstOutputFolder());
  int number = 0;
  bool flag = false;
  bool read = ReadInteger(store, "ComboOutputFormat", number);
  // A negative number counts as read but is not applied, so the control keeps its current choice.
  if (read && number >= 0) FMainWindow->SelectOutputFormatPosition(number);
  // Each step runs only while all earlier reads succeeded. With "Overwrite" missing, DropDownItems
  // and LetterBox are skipped and keep their current values.
  read = read && ReadBoolean(store, "Overwrite", flag);
  if (read) CheckBoxOverWrite->setChecked(flag);
  read = read && ReadInteger(store, "DropDownItems", number);
  if (read && number >= 0) SpinEdit1->setValue(number);
  read = read && ReadInteger(store, "LetterBox", number);
  if (read && number >= 0) FMainWindow->SelectLetterBoxPosition(number);
  // Not one of the design's five: read whatever became of them, and a store without it is not a
  // failed read.
  if (ReadInteger(store, "SimultaneousConversions", number)) SetSimultaneousConversions(number);
  // Rewrites every value from the controls so the next start finds them all readable. A missing
  // "Output Folder" alone sets off no write.
  if (!read) SaveSettings();
}

void TForm4::SaveSettings() {
  QSettings store;
  store.setValue("Output Folder", FMainWindow->OutputFolder());
  store.setValue("ComboOutputFormat", FMainWindow->OutputFormatPosition());
  store.setValue("Overwrite", CheckBoxOverWrite->isChecked() ? 1 : 0);
  store.setValue("DropDownItems", SpinEdit1->value());
  store.setValue("LetterBox", FMainWindow->LetterBoxPosition());
  store.setValue("SimultaneousConversions", SimultaneousConversions());
  store.sync();  // a store that cannot be written is left as it is, without a message
}
