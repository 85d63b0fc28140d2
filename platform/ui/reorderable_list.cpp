/*
 * Lets the user drag rows of a lazy list by a handle and reports the move without changing the
 * data. An event filter on the built rows sees the press and calls startDrag(), which puts a
 * picture of the row above the list and grabs the mouse; moves then go through dragTo() to
 * updateGap(), and finishDrag() clears the state and emits the signal. dragFrom_ (-1 when idle)
 * and gapAt_ steer buildRow(), so a change to either needs refreshAll() before it shows.
 */
#include "platform/ui/reorderable_list.h"

#include <QGraphicsDropShadowEffect>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>

#include <algorithm>

#include "platform/ui/animation_driver.h"

namespace dorv::platform::ui {

namespace {

const char* const kHandleProperty = "dorvReorderHandle";

// Walks from the pressed widget up to and including the row, so a press on a child of a handle,
// such as an icon, counts as a press on the handle.
bool isHandle(QWidget* w, QWidget* row) {
  for (QWidget* at = w; at && at != row->parentWidget(); at = at->parentWidget())
    if (at->property(kHandleProperty).toBool()) return true;
  return false;
}

}  // namespace

ReorderableList::ReorderableList(QWidget* parent) : LazyList(Qt::Vertical, parent) {
  connect(this, &LazyList::itemBuilt, this, [this](int, QWidget* row) { watchRow(row); });
  // Scrolling moves the rows beneath a lifted row that stands still, so the gap must be worked out
  // again.
  connect(this, &Scrollable::positionChanged, this, [this] {
    if (isReordering()) updateGap();
  });
}

ReorderableList::~ReorderableList() {
  // The timer's callback captures this and must not fire after destruction.
  if (autoScrollTimer_) AnimationDriver::instance().cancel(autoScrollTimer_);
}

void ReorderableList::markHandle(QWidget* handle) {
  handle->setProperty(kHandleProperty, true);
  handle->setCursor(Qt::OpenHandCursor);
}

void ReorderableList::setBuilder(Builder builder) {
  rowBuilder_ = std::move(builder);
  LazyList::setBuilder([this](int index) { return buildRow(index); });
}

// While a row is dragged, the list shows the other rows in their order with a gap of the dragged
// row's height at the drop position.
QWidget* ReorderableList::buildRow(int index) {
  if (dragFrom_ < 0) return rowBuilder_ ? rowBuilder_(index) : new QWidget;
  if (index == gapAt_) {
    auto* gap = new QWidget;
    gap->setFixedHeight(rowHeight_);
    gap->setObjectName(QStringLiteral("reorderGap"));
    return gap;
  }
  // Rows without the dragged one, with the gap inserted at gapAt_.
  int source = index > gapAt_ ? index - 1 : index;
  // Skips the dragged row. With five rows, dragFrom_ 1 and gapAt_ 3, the indices 0 to 4 show row
  // 0, row 2, row 3, the gap and row 4.
  if (source >= dragFrom_) ++source;
  return rowBuilder_ ? rowBuilder_(source) : new QWidget;
}

// Qt delivers a press to the innermost widget, so the children are watched as well as the row;
// children added after the row is built are not. The row is made focusable so that the Alt+arrow
// keys can reach it.
void ReorderableList::watchRow(QWidget* row) {
  row->installEventFilter(this);
  for (QWidget* child : row->findChildren<QWidget*>()) child->installEventFilter(this);
  if (row->focusPolicy() == Qt::NoFocus) row->setFocusPolicy(Qt::StrongFocus);
}

int ReorderableList::rowIndexOf(QWidget* widget) const {
  for (int i = firstBuiltIndex(); i >= 0 && i <= lastBuiltIndex(); ++i) {
    QWidget* row = itemWidget(i);
    if (row && (row == widget || row->isAncestorOf(widget))) return i;
  }
  return -1;
}

bool ReorderableList::eventFilter(QObject* watched, QEvent* event) {
  auto* w = qobject_cast<QWidget*>(watched);
  switch (event->type()) {
    case QEvent::MouseButtonPress: {
      auto* e = static_cast<QMouseEvent*>(event);
      if (!w || e->button() != Qt::LeftButton || isReordering()) break;
      const int index = rowIndexOf(w);
      if (index < 0 || !isHandle(w, itemWidget(index))) break;  // off the handle: the list scrolls
      if (startDrag(itemWidget(index), index, e->globalPosition().toPoint())) return true;
      break;
    }
    case QEvent::MouseMove:
      if (isReordering()) {
        dragTo(static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
        return true;
      }
      break;
    case QEvent::MouseButtonRelease:
      if (isReordering() && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        dragTo(static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
        finishDrag(true);
        return true;
      }
      break;
    case QEvent::KeyPress: {
      auto* e = static_cast<QKeyEvent*>(event);
      if (isReordering() && e->key() == Qt::Key_Escape) {
        finishDrag(false);
        return true;
      }
      if (!w || isReordering() || !(e->modifiers() & Qt::AltModifier)) break;
      if (e->key() != Qt::Key_Up && e->key() != Qt::Key_Down) break;
      const int index = rowIndexOf(w);
      if (index < 0) break;
      if (e->key() == Qt::Key_Up && index > 0) emit reordered(index, index - 1);
      // The target counts the row as still in its old place, so one step down is index + 2: row 1
      // reports (1, 3). At either end of the list nothing is emitted, but the key is still
      // consumed.
      if (e->key() == Qt::Key_Down && index + 1 < itemCount()) emit reordered(index, index + 2);
      return true;
    }
    default:
      break;
  }
  return LazyList::eventFilter(watched, event);
}

void ReorderableList::mouseMoveEvent(QMouseEvent* event) {
  if (!isReordering()) return LazyList::mouseMoveEvent(event);
  dragTo(event->globalPosition().toPoint());
}

void ReorderableList::mouseReleaseEvent(QMouseEvent* event) {
  if (!isReordering()) return LazyList::mouseReleaseEvent(event);
  if (event->button() != Qt::LeftButton) return;
  dragTo(event->globalPosition().toPoint());
  finishDrag(true);
}

bool ReorderableList::startDrag(QWidget* row, int index, const QPoint& globalPos) {
  dragFrom_ = index;
  gapAt_ = index;
  rowHeight_ = row->height();
  grabOffset_ = row->mapFromGlobal(globalPos).y();
  lastGlobal_ = globalPos;
  lifted_ = new QLabel(this);
  lifted_->setObjectName(QStringLiteral("reorderLifted"));
  // The picture and the measurements above must be taken before refreshAll(), which rebuilds the
  // rows with the gap in place of this one.
  lifted_->setPixmap(row->grab());
  lifted_->setFixedSize(row->size());
  auto* shadow = new QGraphicsDropShadowEffect(lifted_);
  shadow->setBlurRadius(18);
  shadow->setOffset(0, 4);
  shadow->setColor(QColor(0, 0, 0, 90));
  lifted_->setGraphicsEffect(shadow);
  lifted_->move(row->mapTo(this, QPoint(0, 0)));
  lifted_->show();
  lifted_->raise();
  // The row that got the press is about to be replaced, so the list itself takes the mouse until
  // finishDrag() releases it.
  grabMouse();
  refreshAll();
  armAutoScroll();
  return true;
}

void ReorderableList::dragTo(const QPoint& globalPos) {
  lastGlobal_ = globalPos;
  // Up to half of the lifted row may pass either edge: with a height of 400 and a row of 60, y
  // stays between -30 and 370.
  const int y = std::clamp(mapFromGlobal(globalPos).y() - grabOffset_, -rowHeight_ / 2, height() - rowHeight_ / 2);
  lifted_->move(0, y);
  updateGap();
}

// The drop position: the rows whose middle lies above the lifted row's middle come before it.
void ReorderableList::updateGap() {
  if (!lifted_) return;
  // The middle of the lifted row in content coordinates, less the leading padding, to compare with
  // the item offsets below. Example with rows of 50, no scroll or padding, row 0 dragged and
  // lifted to y 60: the middle is 85, the other rows' middles are 25, 75 and 125, so two come
  // before it and the gap moves to 2.
  const double middle = position() + lifted_->y() + rowHeight_ / 2.0 - leadingPadding();
  int at = 0;
  for (int i = 0; i < itemCount(); ++i) {
    if (i == gapAt_) continue;
    // The other rows' places without the gap.
    const double start = itemOffset(i) - (i > gapAt_ ? rowHeight_ : 0);
    QWidget* row = itemWidget(i);
    // A row that is not built has no widget to measure, so the dragged row's height stands in for
    // its own.
    const double extent = row ? row->height() : rowHeight_;
    if (start + extent / 2 < middle)
      ++at;
    else
      break;
  }
  at = std::clamp(at, 0, itemCount() - 1);
  // Without this return every small mouse move would rebuild the rows.
  if (at == gapAt_) return;
  gapAt_ = at;
  refreshAll();
}

void ReorderableList::armAutoScroll() {
  // The timer fires once, so it is armed again after each tick for as long as the drag lasts. The
  // id is cleared first because that timer has already fired.
  autoScrollTimer_ = AnimationDriver::instance().after(16, [this] {
    autoScrollTimer_ = 0;
    autoScrollTick();
    if (isReordering()) armAutoScroll();
  });
}

void ReorderableList::autoScrollTick() {
  if (!isReordering()) return;
  // A pointer held still at the edge sends no moves, so its last known place is used. The step
  // grows towards the edge: at y 24 it is -6, at y 0 or above the list it is -12.
  const int y = mapFromGlobal(lastGlobal_).y();
  double step = 0;
  if (y < kAutoScrollZone)
    step = -kAutoScrollStep * (1.0 - std::max(0, y) / double(kAutoScrollZone));
  else if (y > height() - kAutoScrollZone)
    step = kAutoScrollStep * (1.0 - std::max(0, height() - y) / double(kAutoScrollZone));
  if (step == 0) return;
  const double target = std::clamp(position() + step, 0.0, maxPosition());
  if (target != position()) jumpTo(target);
}

void ReorderableList::finishDrag(bool drop) {
  if (autoScrollTimer_) AnimationDriver::instance().cancel(autoScrollTimer_);
  autoScrollTimer_ = 0;
  releaseMouse();
  const int from = dragFrom_;
  const int at = gapAt_;
  // Cleared before refreshAll(), so that buildRow() shows the full list again, and before the
  // signal, so that the owner's handler finds the list idle.
  dragFrom_ = -1;
  gapAt_ = -1;
  delete lifted_;
  lifted_ = nullptr;
  refreshAll();
  // Moving down adds one because the target counts the row in its old place: from 0 to gap 2 gives
  // (0, 3), from 3 to gap 1 gives (3, 1). A drop in the old place reports nothing.
  if (drop && at != from) emit reordered(from, at > from ? at + 1 : at);
}

}  // namespace dorv::platform::ui
