// A lazy list whose rows the user reorders: a row is dragged only by its handle (a widget of the
// row marked with markHandle; a drag anywhere else scrolls the list), lifted above the others,
// which move aside to show where it will land; near the top or bottom edge the list scrolls by
// itself. A focused row moves with Alt+Up and Alt+Down. The list never reorders its rows itself:
// it reports the move, and its owner changes its data and refreshes the list.
//
//   auto* list = new ReorderableList;
//   list->setBuilder([&](int i) { auto* row = makeRow(items[i]); ReorderableList::markHandle(row->grip()); return row;
//   }); list->setItemCount(items.size()); connect(list, &ReorderableList::reordered, [&](int from, int to) {
//     items.move(from, to > from ? to - 1 : to);   // `to` counts the rows before the row was taken out
//     list->refreshAll();
//   });
#pragma once

#include "platform/ui/lazy_list.h"

#include <QPointer>

#include <vector>

class QLabel;

namespace dorv::platform::ui {

class ReorderableList : public LazyList {
  Q_OBJECT
 public:
  explicit ReorderableList(QWidget* parent = nullptr);
  ~ReorderableList() override;

  // The row's builder; the list shows a gap where a dragged row would land.
  void setBuilder(Builder builder);
  // Marks a widget of a row as its drag handle.
  static void markHandle(QWidget* handle);

  // Pixels from an edge where a drag scrolls the list, and the scroll per 16 ms at the edge.
  static constexpr int kAutoScrollZone = 48;
  static constexpr int kAutoScrollStep = 12;

  bool isReordering() const { return dragFrom_ >= 0; }
  // Where the dragged row would land now (its position in the list without it); -1 when idle.
  int dropPosition() const { return dragFrom_ < 0 ? -1 : gapAt_; }

 signals:
  // The row at `from` was dropped at `to`, counted as if the row were still in its old place:
  // dropping row 0 after row 2 reports (0, 3).
  void reordered(int from, int to);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  // While a row is dragged the list holds the mouse (the row under the pointer is rebuilt).
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  QWidget* buildRow(int index);
  int rowIndexOf(QWidget* widget) const;
  bool startDrag(QWidget* row, int index, const QPoint& globalPos);
  void dragTo(const QPoint& globalPos);
  void finishDrag(bool drop);
  void updateGap();
  void autoScrollTick();
  void armAutoScroll();
  void watchRow(QWidget* row);

  Builder rowBuilder_;
  int dragFrom_ = -1;
  int gapAt_ = -1;
  int rowHeight_ = 0;
  int grabOffset_ = 0;  // pointer's distance below the dragged row's top
  QPoint lastGlobal_;
  QLabel* lifted_ = nullptr;
  int autoScrollTimer_ = 0;  // on the animation driver's clock
};

}  // namespace dorv::platform::ui
