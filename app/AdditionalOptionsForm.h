// "Additional Options": the overwrite choice and the number of rows the output-format list shows when
// opened. A non-modal dialog that stays on top; its choices take effect at once.
#pragma once

#include <QDialog>
#include <functional>

class QCheckBox;
class QSpinBox;

class TForm4 : public QDialog {
  Q_OBJECT
 public:
  explicit TForm4(QWidget* mainWindow);

  QCheckBox* CheckBoxOverWrite;
  QSpinBox* SpinEdit1;
  // Runs when the spin value changes (the main window sets its drop-down's visible rows).
  std::function<void(int)> OnDropDownItemsChange;

  // Shows the dialog without blocking, centred on the main window.
  void ShowNonModal();

 private:
  void SpinEdit1Change(int value);
  void Button1Click();
};
