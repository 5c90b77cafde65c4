// What the list offers beyond the design's popup: during a run, skipping a file being converted;
// on a row that ended "Done", opening its output or the folder it is in (double-click plays it); and,
// when no run is active, moving rows by dragging them within the list.
#include <QAction>
#include <QDesktopServices>
#include <QDir>
#include <QDropEvent>
#include <QFileInfo>
#include <QMenu>
#include <QMimeData>
#include <QTreeWidget>
#include <QUrl>
#include <algorithm>

#include "FileListView.h"
#include "LogForm.h"
#include "MainForm.h"

void TForm1::CreateListActions() {
  PopupListView1->addSeparator()->setObjectName("OutputSeparator");
  OpenOutputFolder1 = PopupListView1->addAction("Open Output &Folder");
  OpenOutputFolder1->setObjectName("OpenOutputFolder1");
  connect(OpenOutputFolder1, &QAction::triggered, this,
          [this] { OpenOutputFolder(OpenOutputFolder1->data().toString()); });
  PlayOutput1 = PopupListView1->addAction("&Play Output");
  PlayOutput1->setObjectName("PlayOutput1");
  connect(PlayOutput1, &QAction::triggered, this, [this] { PlayOutput(PlayOutput1->data().toString()); });
  ShowOutputActions(false);

  PopupConverting = new QMenu(this);
  PopupConverting->setObjectName("PopupConverting");
  QAction* skip = PopupConverting->addAction("&Skip This File");
  skip->setObjectName("SkipThisFile1");
  connect(skip, &QAction::triggered, this, &TForm1::SkipThisFile1Click);
  connect(PopupConverting, &QMenu::aboutToShow, this, [this, skip] { skip->setEnabled(SkipTarget() >= 0); });
  PopupConverting->addSeparator();
  QAction* log = PopupConverting->addAction("Activity &Log");
  connect(log, &QAction::triggered, this, [this] { FLogForm->ShowNonModal(); });

  connect(ListView1, &QTreeWidget::customContextMenuRequested, this, &TForm1::ShowListPopup);
  connect(ListView1, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* row) {
    const QString output = DoneOutput(row);
    if (!output.isEmpty()) PlayOutput(output);
  });
}

void TForm1::ShowListPopup(const QPoint& position) {
  const QPoint global = ListView1->viewport()->mapToGlobal(position);
  if (!FPopupEnabled) {
    FSkipRow = ListView1->itemAt(position);
    PopupConverting->popup(global);
    return;
  }
  const QString output = DoneOutput(ListView1->itemAt(position));
  for (QAction* action : {OpenOutputFolder1, PlayOutput1}) action->setData(output);
  ShowOutputActions(!output.isEmpty());
  PopupListView1->popup(global);
}

void TForm1::ShowOutputActions(bool shown) {
  for (QAction* action : PopupListView1->actions())
    if (action == OpenOutputFolder1 || action == PlayOutput1 || action->objectName() == "OutputSeparator")
      action->setVisible(shown);
}

QString TForm1::DoneOutput(const QTreeWidgetItem* row) const {
  if (!row || row->text(ColumnProgress) != "Done") return QString();
  return row->data(ColumnOutput, Qt::UserRole).toString();
}

void TForm1::OpenOutputFolder(const QString& output) {
  if (!output.isEmpty()) QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(output).absolutePath()));
}

void TForm1::PlayOutput(const QString& output) {
  if (!output.isEmpty()) QDesktopServices::openUrl(QUrl::fromLocalFile(output));
}

int TForm1::SkipTarget() const {
  int only = -1;
  int converting = 0;
  for (auto job = FRunJobs.begin(); job != FRunJobs.end(); ++job) {
    if (job->Ended) continue;
    if (FSkipRow && job->Row == FSkipRow) return job.key();
    only = job.key();
    ++converting;
  }
  // One file at a time, "this file" is the one being converted, whatever row was pointed at.
  return FRunSlots == 1 && converting == 1 ? only : -1;
}

// The file ends as after a stop ("Abort", its output finished); the others go on, and so does the run.
void TForm1::SkipThisFile1Click() {
  const int index = SkipTarget();
  if (!FConverting || index < 0) return;
  FRunJobs[index].Skipped = true;
  FVorlan.StopJob(index);
}

// Moves the rows to the position before `before` (the row count: to the end), keeping their order
// and selecting them.
void TForm1::MoveRows(QList<int> rows, int before) {
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  rows.removeIf([this](int row) { return row < 0 || row >= RowCount(); });
  if (rows.isEmpty()) return;
  QList<QTreeWidgetItem*> moved;
  for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
    if (*row < before) --before;
    moved.prepend(ListView1->takeTopLevelItem(*row));
  }
  ListView1->insertTopLevelItems(std::clamp(before, 0, RowCount()), moved);
  ListView1->clearSelection();
  for (QTreeWidgetItem* row : moved) row->setSelected(true);
}

// Rows dragged within the list, when no run is active and no files are being added.
bool TForm1::RowDragEvent(QEvent* event) {
  auto* drag = static_cast<QDropEvent*>(event);
  const QList<int> rows = TFileListView::DraggedRows(drag->mimeData());
  if (rows.isEmpty()) return false;
  if (!FPopupEnabled || FAddingFiles) {
    drag->ignore();
    return true;
  }
  drag->setDropAction(Qt::MoveAction);
  drag->accept();
  if (event->type() != QEvent::Drop) return true;
  const QPoint position = drag->position().toPoint();
  int before = RowCount();
  if (QTreeWidgetItem* target = ListView1->itemAt(position)) {
    before = ListView1->indexOfTopLevelItem(target);
    if (position.y() > ListView1->visualItemRect(target).center().y()) ++before;
  }
  MoveRows(rows, before);
  return true;
}
