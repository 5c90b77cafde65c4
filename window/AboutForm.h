// "About": the program's icon, name and version, and links to the maker's web site and support.
#pragma once

#include <QDialog>

class TFormAbout : public QDialog {
  Q_OBJECT
 public:
  explicit TFormAbout(QWidget* mainWindow);

 private:
  void Label2Click();
  void Label3Click();
  void SpeedButton1Click();
};
