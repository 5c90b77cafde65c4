/*
 * Builds the Additional Options dialog's widgets and layout, and hands every spin-box change to
 * the owner's OnDropDownItemsChange callback. Done only hides the dialog, so the checkbox and spin
 * values stay readable after it closes.
 */
#include "AdditionalOptionsForm.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

TForm4::TForm4(QWidget* mainWindow) : QDialog(mainWindow) {
  setObjectName("Form4");
  setWindowTitle("Additional Options");
  // The flags keep the dialog above its owner and ask for a fixed-size frame on Windows.
  setWindowFlags(Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::MSWindowsFixedSizeDialogHint);
  setModal(false);

  auto* group = new QGroupBox(" Additional Options ", this);
  CheckBoxOverWrite = new QCheckBox("Overwrite Existing File With The Same Name", group);
  CheckBoxOverWrite->setObjectName("CheckBoxOverWrite");
  SpinEdit1 = new QSpinBox(group);
  SpinEdit1->setObjectName("SpinEdit1");
  SpinEdit1->setRange(26, 47);
  // The value is set before the connect below, so no callback runs for this starting value of 27.
  SpinEdit1->setValue(27);
  auto* spinLabel = new QLabel(" Drop Down Items in Output Format List", group);
  spinLabel->setBuddy(SpinEdit1);

  auto* spinRow = new QHBoxLayout;
  spinRow->addWidget(SpinEdit1);
  spinRow->addWidget(spinLabel, 1);
  auto* groupLayout = new QVBoxLayout(group);
  groupLayout->addWidget(CheckBoxOverWrite);
  groupLayout->addLayout(spinRow);

  auto* button1 = new QPushButton("Done", this);
  button1->setObjectName("Button1");
  button1->setDefault(true);
  auto* buttonRow = new QHBoxLayout;
  buttonRow->addStretch();
  buttonRow->addWidget(button1);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(group);
  layout->addLayout(buttonRow);
  // The dialog takes its layout's size hint as a fixed size, so the user cannot resize it.
  layout->setSizeConstraint(QLayout::SetFixedSize);

  connect(SpinEdit1, &QSpinBox::valueChanged, this, &TForm4::SpinEdit1Change);
  connect(button1, &QPushButton::clicked, this, &TForm4::Button1Click);
}

void TForm4::ShowNonModal() {
  adjustSize();
  // adjustSize runs first so that rect() already has the final size used for centring.
  if (QWidget* owner = parentWidget()) move(owner->geometry().center() - rect().center());
  show();
  // These bring an already shown dialog to the front as well.
  raise();
  activateWindow();
}

void TForm4::SpinEdit1Change(int value) {
  // An unset callback is skipped, so changes made before the owner assigns it are dropped.
  if (OnDropDownItemsChange) OnDropDownItemsChange(value);
}

void TForm4::Button1Click() { hide(); }
