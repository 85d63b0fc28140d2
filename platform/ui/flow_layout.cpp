/*
 * Places items in wrapping rows with a single routine, arrange(), that serves both measuring and
 * placing. heightForWidth() runs it without touching the items and setGeometry() runs it to move
 * them, so the reported height follows the same wrapping rule as the real rows. The layout owns
 * its items and deletes those it still holds when it is destroyed.
 */
#include "platform/ui/flow_layout.h"

#include <QWidget>

namespace dorv::platform::ui {

FlowLayout::FlowLayout(QWidget* parent, int horizontalSpacing, int verticalSpacing)
    : QLayout(parent), hSpacing_(horizontalSpacing), vSpacing_(verticalSpacing) {
  setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout() {
  while (QLayoutItem* item = takeAt(0)) delete item;
}

void FlowLayout::addItem(QLayoutItem* item) { items_.append(item); }

QLayoutItem* FlowLayout::takeAt(int index) {
  if (index < 0 || index >= items_.size()) return nullptr;
  return items_.takeAt(index);
}

int FlowLayout::heightForWidth(int width) const { return arrange(QRect(0, 0, width, 0), false); }

QSize FlowLayout::minimumSize() const {
  QSize size;
  for (const QLayoutItem* item : items_) size = size.expandedTo(item->minimumSize());
  const QMargins m = contentsMargins();
  return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize FlowLayout::sizeHint() const {
  // Wide enough for everything on one row; height follows from heightForWidth.
  int w = 0;
  for (const QLayoutItem* item : items_) w += item->sizeHint().width() + hSpacing_;
  const QMargins m = contentsMargins();
  // Takes off the gap after the last item: widths 50 and 30 with spacing 8 sum to 96, giving 88.
  // An empty list would give -8, hence the floor of 0.
  w = std::max(0, w - hSpacing_) + m.left() + m.right();
  return {w, heightForWidth(w)};
}

void FlowLayout::setGeometry(const QRect& rect) {
  QLayout::setGeometry(rect);
  arrange(rect, true);
}

int FlowLayout::arrange(const QRect& rect, bool apply) const {
  const QMargins m = contentsMargins();
  const QRect area = rect.adjusted(m.left(), m.top(), -m.right(), -m.bottom());
  int x = area.x(), y = area.y(), rowHeight = 0;
  for (QLayoutItem* item : items_) {
    if (item->widget() && item->widget()->isHidden()) continue;
    const QSize hint = item->sizeHint();
    // The first item of a row never wraps, however wide it is. QRect::right() is the last pixel
    // inside, so the + 1 lets an item end exactly at the edge.
    if (x > area.x() && x + hint.width() > area.right() + 1) {
      x = area.x();
      y += rowHeight + vSpacing_;
      rowHeight = 0;
    }
    if (apply) item->setGeometry(QRect(QPoint(x, y), QSize(std::min(hint.width(), area.width()), hint.height())));
    x += hint.width() + hSpacing_;
    rowHeight = std::max(rowHeight, hint.height());
  }
  // y already includes the top margin, so only the bottom one is added.
  return y + rowHeight - rect.y() + m.bottom();
}

}  // namespace dorv::platform::ui
