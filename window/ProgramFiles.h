// The program's files beside it, the system-font rule of its windows, and opening links.
#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

class QWidget;

// The help page: "help/index.html" beside the program (a build tree), or where an installation puts
// it ("../share/clipvane/help/index.html" from the program's folder).
QString HelpFilePath(const QString& programFolder);

// Whether the system is of the generation the windows' font rule was made for. On Linux that is a
// kernel of major version 6 or later.
bool IsVistaOrLater();
// The font a window gets by the rule: one point larger in "Segoe UI" when the rule's system applies,
// the window's font is not already "Segoe UI" and that font is installed; otherwise the same font.
QFont SystemFontRule(const QFont& font, bool vistaOrLater, const QStringList& installedFamilies);
// Applies the rule to a window (its controls follow its font).
void ApplySystemFont(QWidget& window);

// Opens a web address or a file in the desktop's program for it; where there is none, nothing happens.
void OpenExternally(const QString& address);
