// The main window's file list: a tree of top-level rows whose drags carry the dragged rows' positions,
// so that the window can move them within the list. The window moves them where they are dropped;
// the list itself never removes rows at the end of a drag.
#pragma once

#include <QTreeWidget>

class TFileListView : public QTreeWidget {
 public:
  using QTreeWidget::QTreeWidget;

  // The type of a drag of rows; its data is their positions in the list, in ascending order.
  static constexpr const char* RowsMimeType = "application/x-clipvane-rows";
  static QMimeData* RowsMimeData(QList<int> rows);
  // The positions a drag carries; empty when it carries no rows.
  static QList<int> DraggedRows(const QMimeData* data);

 protected:
  QStringList mimeTypes() const override { return {RowsMimeType}; }
  QMimeData* mimeData(const QList<QTreeWidgetItem*>& items) const override;
  void startDrag(Qt::DropActions supportedActions) override;
};
