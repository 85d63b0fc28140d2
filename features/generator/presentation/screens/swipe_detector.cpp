/*
 * Turns raw pointer events over a widget into left and right flicks. A filter on the whole
 * application hands mouse and touch events over the area to a detector as down, move, up or
 * cancel, and returns false throughout, so the widgets below still receive them. The detector
 * keeps the set of pointers that are down and the drag of a lone one, and can name a flick only
 * once the last pointer has lifted.
 */
#include "features/generator/presentation/screens/swipe_detector.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTouchEvent>

#include <cmath>

#include "platform/async/scheduler.h"

namespace dorv::generator {

// The first pointer of an empty set starts a fresh gesture and clears multiTouch_; a second one
// spoils the gesture until all have lifted. A repeated press of the same lone pointer starts over
// too, as the set still holds one.
void SwipeDetector::down(int pointer, QPointF position, std::chrono::milliseconds time) {
  pointers_.insert(pointer);
  if (pointers_.size() == 1) {
    downAt_ = position;
    drag_ = QPointF();
    downTime_ = time;
    multiTouch_ = false;
  } else {
    multiTouch_ = true;
  }
}

void SwipeDetector::move(int pointer, QPointF position) {
  if (pointers_.size() == 1 && pointers_.contains(pointer) && downAt_) drag_ = position - *downAt_;
}

void SwipeDetector::cancel(int pointer) {
  pointers_.remove(pointer);
  multiTouch_ = true;
}

// A drag of (-60, 20) gives next: 60 reaches 48 and 2.2 * 20 = 44. A drag of (-60, 30) gives none,
// as 66 would be needed. Exactly 700 ms is already too long. Only the first route is checked here,
// not the last.
SwipeDetector::Swipe SwipeDetector::up(int pointer, std::chrono::milliseconds time, bool zoomed, int index) {
  pointers_.remove(pointer);
  if (!pointers_.isEmpty() || multiTouch_ || zoomed || !downTime_) return Swipe::none;
  if (time - *downTime_ >= kMaxDuration) return Swipe::none;
  const double dx = std::abs(drag_.x()), dy = std::abs(drag_.y());
  if (dx < kMinDistance || dx < kRatio * dy) return Swipe::none;
  if (drag_.x() < 0) return Swipe::next;
  return index > 0 ? Swipe::previous : Swipe::none;
}

namespace {
std::chrono::milliseconds nowMs() {
  return std::chrono::milliseconds(platform::async::defaultScheduler().now().toMSecsSinceEpoch());
}
constexpr int kMousePointer = -1;
}  // namespace

SwipeListener::SwipeListener(QWidget* area, Hooks hooks) : QObject(area), area_(area), hooks_(std::move(hooks)) {
  qApp->installEventFilter(this);
}

SwipeListener::~SwipeListener() {
  // qApp is null once the application object is gone.
  if (qApp) qApp->removeEventFilter(this);
}

bool SwipeListener::inArea(QObject* watched) const {
  auto* w = qobject_cast<QWidget*>(watched);
  return area_ && w && area_->isVisible() && (w == area_ || area_->isAncestorOf(w));
}

bool SwipeListener::seenBefore(const QPointerEvent* e) {
  // An event a child left goes on to its parents: it is heard once.
  const Seen seen{int(e->type()), e->timestamp(),
                  e->points().isEmpty() ? QPointF() : e->points().first().globalPosition()};
  if (seen == last_) return true;
  last_ = seen;
  return false;
}

// Ignores a lift whose press was not heard over the area. The detector keeps its last drag and
// time after a flick, so a stray release soon afterwards could otherwise report that flick again.
void SwipeListener::finish(int pointer) {
  if (!detector_.isDown(pointer)) return;
  const SwipeDetector::Swipe swipe =
      detector_.up(pointer, nowMs(), hooks_.zoomed ? hooks_.zoomed() : false, hooks_.index ? hooks_.index() : 0);
  if (swipe != SwipeDetector::Swipe::none && hooks_.onSwipe) hooks_.onSwipe(swipe);
}

bool SwipeListener::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  const bool mouse =
      type == QEvent::MouseButtonPress || type == QEvent::MouseMove || type == QEvent::MouseButtonRelease;
  const bool touch = type == QEvent::TouchBegin || type == QEvent::TouchUpdate || type == QEvent::TouchEnd ||
                     type == QEvent::TouchCancel;
  if ((!mouse && !touch) || !inArea(watched)) return false;
  // Mouse and touch events both derive from QPointerEvent, so this cast relies on the type test
  // above.
  auto* pointer = static_cast<QPointerEvent*>(event);
  if (seenBefore(pointer)) return false;
  if (mouse) {
    auto* e = static_cast<QMouseEvent*>(event);
    // Touch that the system also turned into mouse events is heard as touch.
    if (e->source() != Qt::MouseEventNotSynthesized) return false;
    if (type == QEvent::MouseButtonPress && e->button() == Qt::LeftButton)
      detector_.down(kMousePointer, e->globalPosition(), nowMs());
    else if (type == QEvent::MouseMove)
      detector_.move(kMousePointer, e->globalPosition());
    else if (type == QEvent::MouseButtonRelease && e->button() == Qt::LeftButton)
      finish(kMousePointer);
    return false;
  }
  for (const QEventPoint& p : pointer->points()) {
    if (type == QEvent::TouchCancel) {
      detector_.cancel(p.id());
      continue;
    }
    switch (p.state()) {
      case QEventPoint::Pressed:
        detector_.down(p.id(), p.globalPosition(), nowMs());
        break;
      case QEventPoint::Updated:
        detector_.move(p.id(), p.globalPosition());
        break;
      case QEventPoint::Released:
        finish(p.id());
        break;
      default:
        break;
    }
  }
  return false;
}

}  // namespace dorv::generator
