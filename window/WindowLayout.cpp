// The main window's size, position and column widths: remembered in the settings file beside the
// design's five values, and the file-name column taking the width the window gains or loses.
#include <QEvent>
#include <QHeaderView>
#include <QResizeEvent>
#include <QSettings>
#include <QTreeWidget>

#include "MainForm.h"

namespace {

const char* const GeometryKey = "Window/Geometry";
const char* const ColumnWidthsKey = "Window/Column Widths";
constexpr int NarrowestColumn = 20;
constexpr int NarrowestFileNameColumn = 100;

// Gives the file-name column whatever width the list's viewport gains or loses once it is laid out.
class TFileNameColumnStretch : public QObject {
 public:
  explicit TFileNameColumnStretch(QTreeWidget* list) : QObject(list), FList(list), FViewport(list->viewport()) {
    FViewport->installEventFilter(this);
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Resize && watched == FViewport) {
      const auto* resize = static_cast<QResizeEvent*>(event);
      const int gained = resize->size().width() - resize->oldSize().width();
      if (resize->oldSize().isValid() && gained != 0)
        FList->setColumnWidth(ColumnFileName,
                              std::max(NarrowestFileNameColumn, FList->columnWidth(ColumnFileName) + gained));
    }
    return false;
  }

 private:
  QTreeWidget* FList;
  QObject* FViewport;
};

}  // namespace

void TForm1::StretchFileNameColumn() { new TFileNameColumnStretch(ListView1); }

void TForm1::SaveWindowLayout() const {
  QSettings store;
  store.setValue(GeometryKey, saveGeometry());
  QStringList widths;
  for (int column = 0; column < ColumnHidden; ++column) widths << QString::number(ListView1->columnWidth(column));
  store.setValue(ColumnWidthsKey, widths.join(','));
  store.sync();
}

// A file without these keys, or with values that make no sense, leaves the design's layout.
bool TForm1::RestoreWindowLayout() {
  QSettings store;
  const QStringList widths = store.value(ColumnWidthsKey).toString().split(',');
  if (widths.size() == ColumnHidden) {
    for (int column = 0; column < ColumnHidden; ++column) {
      bool ok = false;
      const int width = widths[column].toInt(&ok);
      if (ok && width >= NarrowestColumn) ListView1->setColumnWidth(column, width);
    }
  }
  const QByteArray geometry = store.value(GeometryKey).toByteArray();
  return !geometry.isEmpty() && restoreGeometry(geometry);
}
