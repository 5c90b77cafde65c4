/*
 * Helpers that find the help page, choose the window font from the system version and installed
 * font families, and open an address with the desktop's default program.
 */
#include "ProgramFiles.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QSysInfo>
#include <QUrl>
#include <QWidget>

// The help page beside the program wins; otherwise the shared-folder path is cleaned and returned
// even when it does not exist.
QString HelpFilePath(const QString& programFolder) {
  const QDir folder(programFolder);
  const QString beside = folder.filePath("help/index.html");
  if (QFileInfo::exists(beside)) return beside;
  return QDir::cleanPath(folder.filePath("../share/clipvane/help/index.html"));
}

// Only the first number of the kernel version counts: "6.1" gives 6 and passes.
bool IsVistaOrLater() { return QSysInfo::kernelVersion().section('.', 0, 0).toInt() >= 6; }

QFont SystemFontRule(const QFont& font, bool vistaOrLater, const QStringList& installedFamilies) {
  static const QString SegoeUI = "Segoe UI";
  if (!vistaOrLater || font.family().compare(SegoeUI, Qt::CaseInsensitive) == 0 ||
      !installedFamilies.contains(SegoeUI, Qt::CaseInsensitive))
    return font;
  QFont changed = font;
  // A font sized in pixels has no point size, so it keeps its size.
  if (changed.pointSizeF() > 0) changed.setPointSizeF(changed.pointSizeF() + 1);
  changed.setFamily(SegoeUI);
  return changed;
}

void ApplySystemFont(QWidget& window) {
  window.setFont(SystemFontRule(window.font(), IsVistaOrLater(), QFontDatabase::families()));
}

void OpenExternally(const QString& address) {
  const QUrl url = QUrl::fromUserInput(address);
  QDesktopServices::openUrl(url);  // a desktop without a program for it reports nothing; neither do we
}
