/*
 * Turns mouse and touch input into presses, moves, taps and long presses for owner_, and hands
 * what the owner does not hold to ZoomPanView for panning and zooming. The event handlers feed
 * press, move and release, which keep one entry per held pointer in down_. The mouse is pointer 0
 * and touch points are numbered from 1. An entry's flags decide whether later moves belong to a
 * long press, and whether the release is also a tap.
 */
#include "platform/ui/photo_canvas.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QStyleHints>
#include <QTimer>
#include <QTouchEvent>
#include <QWheelEvent>

namespace dorv::platform::ui {

PhotoCanvas::PhotoCanvas(QWidget* parent) : ZoomPanView(parent) { setObjectName(QStringLiteral("photoCanvas")); }

PhotoCanvas::~PhotoCanvas() {
  // Ends the token first, so a timer callback that still arrives returns before it touches the
  // canvas.
  lifetime_.end();
  cancelLongPress();
}

int PhotoCanvas::longPressMs() { return QGuiApplication::styleHints()->mousePressAndHoldInterval(); }
int PhotoCanvas::tapSlop() { return QApplication::startDragDistance(); }

// The last value is the number of pointers down: a press counts itself, while a release has
// already left, so lifting one of two fingers reports 1.
CanvasPointer PhotoCanvas::pointer(int id, QPointF view) const {
  return {id, view, toContent(view), int(down_.size())};
}

void PhotoCanvas::forgetPointers() {
  cancelLongPress();
  down_.clear();
}

void PhotoCanvas::cancelLongPress() {
  // The member is emptied before the call, so a nested cancel finds nothing to run.
  if (cancelLongPressTimer_) std::exchange(cancelLongPressTimer_, {})();
  longPressPointer_ = -1;
}

void PhotoCanvas::armLongPress(int id) {
  cancelLongPress();
  longPressPointer_ = id;
  auto fire = [this, alive = lifetime_.token(), id] {
    if (!alive) return;
    cancelLongPressTimer_ = {};
    longPressPointer_ = -1;
    auto it = down_.find(id);
    // The state is checked again when the time is up, as the pointer may have been lifted, moved
    // or joined by another meanwhile.
    if (it == down_.end() || it->moved || it->taken || down_.size() != 1) return;
    if (owner_ && owner_->canvasLongPress(pointer(id, lastMouse_))) it->longPress = true;
  };
  if (timerStarter_) {
    cancelLongPressTimer_ = timerStarter_(longPressMs(), fire);
    return;
  }
  auto* timer = new QTimer(this);
  timer->setSingleShot(true);
  connect(timer, &QTimer::timeout, this, [timer, fire] {
    timer->deleteLater();
    fire();
  });
  timer->start(longPressMs());
  // The timer deletes itself after firing and dies with the canvas, so the cancel function holds
  // it weakly.
  QPointer<QTimer> guard(timer);
  cancelLongPressTimer_ = [guard] {
    if (guard) {
      guard->stop();
      guard->deleteLater();
    }
  };
}

void PhotoCanvas::press(int id, QPointF view) {
  Down d;
  d.start = view;
  down_.insert(id, d);
  lastMouse_ = view;
  // A second pointer is a pinch, never a long press.
  if (down_.size() > 1) cancelLongPress();
  // Asked once the pointer is in down_, so the owner sees it counted. A press the owner takes
  // starts no long press.
  const bool taken = owner_ && owner_->canvasPress(pointer(id, view));
  down_[id].taken = taken;
  if (!taken && down_.size() == 1) armLongPress(id);
}

void PhotoCanvas::move(int id, QPointF view) {
  auto it = down_.find(id);
  if (it == down_.end()) return;
  lastMouse_ = view;
  // moved is never reset while the pointer is down: going beyond the slop and back to the start is
  // still no tap. Shorter moves reach the owner as well.
  if (!it->moved && QLineF(it->start, view).length() > tapSlop()) {
    it->moved = true;
    if (longPressPointer_ == id) cancelLongPress();
  }
  const CanvasPointer p = pointer(id, view);
  if (it->longPress) {
    if (owner_) owner_->canvasLongPressMove(p);
    return;
  }
  if (owner_) owner_->canvasMove(p);
}

void PhotoCanvas::release(int id, QPointF view, bool cancelled) {
  auto it = down_.find(id);
  if (it == down_.end()) return;
  // Copied because the erase below destroys the entry, whose flags are still needed.
  const Down d = *it;
  down_.erase(it);
  if (longPressPointer_ == id) cancelLongPress();
  const CanvasPointer p = pointer(id, view);
  if (!owner_) return;
  if (cancelled) {
    owner_->canvasCancel(p);
    if (d.longPress) owner_->canvasLongPressEnd(p);
    return;
  }
  // The owner hears of the release first, then of either the long press's end or a tap. A
  // cancelled pointer gives no tap.
  owner_->canvasRelease(p);
  if (d.longPress)
    owner_->canvasLongPressEnd(p);
  else if (!d.moved && QLineF(d.start, view).length() <= tapSlop())
    owner_->canvasTap(p);
}

void PhotoCanvas::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return ZoomPanView::mousePressEvent(event);
  press(0, event->position());
  const Down& d = down_[0];
  if (d.taken || dragToOwner_) {
    event->accept();
    return;
  }
  ZoomPanView::mousePressEvent(event);
}

void PhotoCanvas::mouseMoveEvent(QMouseEvent* event) {
  if (!down_.contains(0)) return ZoomPanView::mouseMoveEvent(event);
  move(0, event->position());
  const Down& d = down_[0];
  // Taken presses, long presses and drags handed to the owner do not pan.
  if (d.taken || d.longPress || dragToOwner_) {
    event->accept();
    return;
  }
  ZoomPanView::mouseMoveEvent(event);
}

void PhotoCanvas::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !down_.contains(0)) return ZoomPanView::mouseReleaseEvent(event);
  release(0, event->position(), false);
  // The view ends a pan it started (a no-op when it did not start one).
  ZoomPanView::mouseReleaseEvent(event);
}

void PhotoCanvas::wheelEvent(QWheelEvent* event) {
  if (plainWheelPassesOn_ && !(event->modifiers() & Qt::ControlModifier)) {
    event->ignore();  // the enclosing page scrolls
    return;
  }
  // The id -1 stands for no held pointer; the view gets the wheel turn if the owner declines it.
  if (owner_ && owner_->canvasWheel(pointer(-1, event->position()), event->angleDelta())) {
    event->accept();
    return;
  }
  ZoomPanView::wheelEvent(event);
}

bool PhotoCanvas::event(QEvent* event) {
  switch (event->type()) {
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel: {
      auto* t = static_cast<QTouchEvent*>(event);
      bool ownerDrag = dragToOwner_;
      for (const QEventPoint& point : t->points()) {
        // Shifted by one to keep touch point 0 apart from the mouse, which is pointer 0.
        const int id = point.id() + 1;
        switch (point.state()) {
          case QEventPoint::Pressed:
            press(id, point.position());
            break;
          case QEventPoint::Updated:
            move(id, point.position());
            break;
          case QEventPoint::Released:
            release(id, point.position(), event->type() == QEvent::TouchCancel);
            break;
          default:
            break;
        }
        const auto it = down_.constFind(id);
        if (it != down_.constEnd() && (it->taken || it->longPress)) ownerDrag = true;
      }
      // Clears entries the loop did not release; one left behind would count as a held finger and
      // keep later single touches from becoming long presses.
      if (event->type() == QEvent::TouchCancel) forgetPointers();
      // One finger the owner holds does not pan; two fingers pinch unless pinching is off.
      const bool pinch = t->points().size() >= 2;
      if ((pinch && !pinchEnabled_) || (!pinch && ownerDrag)) {
        event->accept();
        return true;
      }
      return ZoomPanView::event(event);
    }
    default:
      break;
  }
  return ZoomPanView::event(event);
}

}  // namespace dorv::platform::ui
