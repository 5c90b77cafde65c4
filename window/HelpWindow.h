// The user's guide in a window of the program itself, so that it opens with no browser installed.
// Links within the guide stay in the window; links out of it go to the desktop's programs.
#pragma once

#include <QWidget>

class QTextBrowser;

class THelpWindow : public QWidget {
  Q_OBJECT
 public:
  explicit THelpWindow(QWidget* mainWindow);

  // Shows the page (loaded again, so that an updated guide is seen) and brings the window forward.
  void ShowPage(const QString& path);
  QTextBrowser* Browser() const { return FBrowser; }

 private:
  QTextBrowser* FBrowser;
};
