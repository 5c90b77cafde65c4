#include "FileListView.h"

#include <QCursor>
#include <QDrag>
#include <QMimeData>
#include <algorithm>

QMimeData* TFileListView::RowsMimeData(QList<int> rows) {
  std::sort(rows.begin(), rows.end());
  QStringList texts;
  for (int row : rows) texts << QString::number(row);
  auto* data = new QMimeData;
  data->setData(RowsMimeType, texts.join(',').toLatin1());
  return data;
}

QList<int> TFileListView::DraggedRows(const QMimeData* data) {
  QList<int> rows;
  if (!data || !data->hasFormat(RowsMimeType)) return rows;
  for (const QByteArray& text : data->data(RowsMimeType).split(',')) {
    bool ok = false;
    const int row = text.toInt(&ok);
    if (ok && row >= 0) rows << row;
  }
  return rows;
}

QMimeData* TFileListView::mimeData(const QList<QTreeWidgetItem*>& items) const {
  QList<int> rows;
  for (QTreeWidgetItem* item : items) rows << indexOfTopLevelItem(item);
  return RowsMimeData(rows);
}

// The toolkit's own drag removes the dragged rows after a move, as if they had gone to another list;
// here the drop has already put them in their new place.
void TFileListView::startDrag(Qt::DropActions) {
  const QList<QTreeWidgetItem*> rows = selectedItems();
  if (rows.isEmpty()) return;
  auto* drag = new QDrag(this);
  drag->setMimeData(mimeData(rows));
  // Under the pointer: the first dragged row as the list shows it.
  const QRect shown = visualItemRect(rows.first());
  drag->setPixmap(viewport()->grab(shown));
  drag->setHotSpot(viewport()->mapFromGlobal(QCursor::pos()) - shown.topLeft());
  drag->exec(Qt::MoveAction);
}
