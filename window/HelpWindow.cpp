/*
 * A top-level window, parented to the main window, that holds one text browser. ShowPage either
 * loads a local page in it or prints a plain message naming the missing path, and then raises the
 * window.
 */
#include "HelpWindow.h"

#include <QFileInfo>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

THelpWindow::THelpWindow(QWidget* mainWindow) : QWidget(mainWindow, Qt::Window) {
  setObjectName("HelpWindow");
  setWindowTitle("Clipvane Help");
  resize(760, 620);
  FBrowser = new QTextBrowser(this);
  FBrowser->setObjectName("HelpBrowser");
  FBrowser->setOpenExternalLinks(true);  // web and mail links go to the desktop
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(FBrowser);
}

void THelpWindow::ShowPage(const QString& path) {
  if (QFileInfo(path).isFile()) {
    // Clearing the source first makes setting the same path load the page again from disk.
    FBrowser->setSource(QUrl());
    FBrowser->setSource(QUrl::fromLocalFile(path));
  } else {
    FBrowser->setPlainText("The user's guide is not installed: " + path + " was not found.");
  }
  show();
  raise();
  activateWindow();
}
