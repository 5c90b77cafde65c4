// "Additional Options": the overwrite choice, the number of rows the output-format list shows when
// opened, and how many files a run converts at once. A non-modal dialog that stays on top; its choices take effect at once. It also loads and
// saves the settings that persist between runs of the program.
#pragma once

#include <QDialog>
#include <functional>

class QCheckBox;
class QComboBox;
class QSpinBox;
class TForm1;

class TForm4 : public QDialog {
  Q_OBJECT
 public:
  // Created after the main window, whose controls it restores from the saved settings.
  explicit TForm4(TForm1* mainWindow);

  QCheckBox* CheckBoxOverWrite;
  QSpinBox* SpinEdit1;
  // "Auto", then 1 to the number of CPUs the process may use.
  QComboBox* ComboSimultaneousConversions;
  // The chosen number of files converted at once; 0 for "Auto".
  int SimultaneousConversions() const;
  void SetSimultaneousConversions(int count);
  // Runs when the spin value changes (the main window sets its drop-down's visible rows).
  std::function<void(int)> OnDropDownItemsChange;

  // Shows the dialog without blocking, centred on the main window.
  void ShowNonModal();

  // The five settings, in the user's settings store (the file Quillfen/Clipvane.conf of the user's
  // configuration folder): read into the controls, written from them. A value that is missing or of
  // the wrong type ends the reading, and all five are written back from the controls. Beside them,
  // "SimultaneousConversions" (0 for "Auto"): a store written before it existed loads with 1.
  void LoadSettings();
  void SaveSettings();

 private:
  void SpinEdit1Change(int value);
  void Button1Click();

  TForm1* FMainWindow;
};
