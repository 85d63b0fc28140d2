/*
 * Turns presses, wheel steps, keys and calls from code into one clamped offset along one axis, and
 * reports the moves to the view and to the Scrollables around it. Mouse events arrive at the view
 * itself or through the event filter on watched children, and both ways meet in pressAt, moveTo
 * and releaseAt. Drag and wheel deltas pass through applyUserDelta, keys through animateTo, and
 * these paths end in setPositionInternal, which lays out the content before it signals. The flags
 * dragging_, wheelActive_ and animationNotified_ decide whether a source of movement sends its own
 * Start and End.
 */
#include "platform/ui/scrollable.h"

#include "platform/ui/animation_driver.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

#include <cmath>

namespace dorv::platform::ui {
namespace {

// Pixels one wheel notch (120 eighths of a degree) scrolls.
constexpr double kWheelNotchPixels = 80.0;
// Pixels per second. Together with the factor in settle it limits a fling to 4000 * 0.3 = 1200
// pixels.
constexpr double kMaxFlingVelocity = 4000.0;
// A slower release stays where it is; at exactly this speed the fling covers 90 pixels.
constexpr double kMinFlingVelocity = 300.0;

// The ancestor counts as inside itself, and an object that is not a widget gives false.
bool liesInside(const QObject* object, const QWidget* ancestor) {
  for (auto* w = qobject_cast<const QWidget*>(object); w; w = w->parentWidget())
    if (w == ancestor) return true;
  return false;
}

// The innermost scrollable between `target` and `outer` (exclusive) that scrolls along `axis`.
Scrollable* innerScrollableOnAxis(QObject* target, Scrollable* outer, Qt::Orientation axis) {
  for (auto* w = qobject_cast<QWidget*>(target); w && w != outer; w = w->parentWidget()) {
    auto* s = qobject_cast<Scrollable*>(w);
    // A view that has user scrolling off, or whose content fits, could not use the drag, so the
    // search passes over it.
    if (s && s->axis() == axis && s->isUserScrollable() && s->maxPosition() > 0) return s;
  }
  return nullptr;
}

}  // namespace

// Animation ticks take the same path as other moves, so they lay out, signal and send an Update
// too.
Scrollable::Scrollable(Qt::Orientation axis, QWidget* parent)
    : QWidget(parent), axis_(axis), animation_(new Animation(this)) {
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_MouseTracking, false);
  connect(animation_, &Animation::valueChanged, this, [this](double v) { setPositionInternal(v, false); });
  // An End is owed only when a Start was marked, by animateTo or by the fling in releaseAt. The
  // mark is cleared before the End goes out, so a listener that starts a new animation from it
  // sets a fresh one.
  connect(animation_, &Animation::finished, this, [this] {
    if (animationNotified_) {
      animationNotified_ = false;
      if (!dragging_ && !wheelActive_) emitNotification({ScrollNotification::Kind::End});
    }
  });
}

Scrollable::~Scrollable() {
  // The timer's callback holds a plain pointer to this view, so a pending one must not outlive it.
  if (wheelTimer_) AnimationDriver::instance().cancel(wheelTimer_);
}

void Scrollable::setAxis(Qt::Orientation axis) {
  if (axis == axis_) return;
  axis_ = axis;
  // An offset along the old axis means nothing on the new one, so the view goes back to the start.
  position_ = 0;
  contentChanged();
}

// Content of 1000 with a padding of 56 in a viewport of 600 gives 456. Content that fits gives 0
// instead of a negative value, which keeps the bounds of the clamps in this class in order.
double Scrollable::maxPosition() const { return std::max(0.0, contentExtent() + leadingPadding_ - viewportExtent()); }

double Scrollable::viewportExtent() const { return mainOf(QSizeF(size())); }

ScrollMetrics Scrollable::metrics() const {
  return ScrollMetrics{position_, 0.0, maxPosition(), viewportExtent(), axis_};
}

void Scrollable::setLeadingPadding(int padding) {
  if (padding == leadingPadding_) return;
  leadingPadding_ = padding;
  contentChanged();
}

// The animation stops first, or its next tick would overwrite the jump. Start and End go out even
// if the offset turns out unchanged; during a drag or wheel scroll the jump sends its Update
// without them.
void Scrollable::jumpTo(double offset) {
  stopAnimation();
  const bool notify = !dragging_ && !wheelActive_;
  if (notify) emitNotification({ScrollNotification::Kind::Start});
  setPositionInternal(offset, false);
  if (notify) emitNotification({ScrollNotification::Kind::End});
}

// If a Start is still marked from an earlier run, no second one is sent, and the End follows when
// the new run finishes.
void Scrollable::animateTo(double offset, int durationMs, QEasingCurve curve) {
  animation_->stop();
  offset = std::clamp(offset, 0.0, maxPosition());
  // The view is already there, so no run will finish to send the End; a marked Start is closed
  // here.
  if (std::abs(offset - position_) < 0.01) {
    if (animationNotified_) {
      animationNotified_ = false;
      emitNotification({ScrollNotification::Kind::End});
    }
    return;
  }
  if (!animationNotified_ && !dragging_ && !wheelActive_) {
    animationNotified_ = true;
    emitNotification({ScrollNotification::Kind::Start});
  }
  animation_->start(position_, offset, durationMs, curve);
}

void Scrollable::stopAnimation() {
  if (!animation_->isRunning()) return;
  animation_->stop();
  if (animationNotified_) {
    animationNotified_ = false;
    if (!dragging_ && !wheelActive_) emitNotification({ScrollNotification::Kind::End});
  }
}

bool Scrollable::isAnimating() const { return animation_->isRunning(); }

// The distance grows with the speed: 1000 pixels per second travels 300 pixels, cut at the ends by
// animateTo. An override has to start its animation before it returns, because releaseAt then
// checks isAnimating to decide when the End is due.
void Scrollable::settle(double velocity) {
  if (std::abs(velocity) < kMinFlingVelocity) return;
  animateTo(position_ + velocity * 0.3, 450, QEasingCurve::OutCubic);
}

// Clamps before the layout, so that layoutContent works with an offset that exists: at 400 with a
// new maximum of 250 it sees 250. The corrected offset is stored without a signal or a
// notification.
void Scrollable::contentChanged() {
  position_ = std::clamp(position_, 0.0, maxPosition());
  layoutContent();
  update();
}

// Sends positionChanged but no notification, and leaves placing the children to the caller.
void Scrollable::setPositionSilently(double offset) {
  const double clamped = std::clamp(offset, 0.0, maxPosition());
  if (clamped == position_) return;
  position_ = clamped;
  emit positionChanged(position_);
}

// The offset is stored and the children are placed before anything is sent, so listeners that look
// at the view find it in its new state. A request that clamps to the present offset ends early, so
// ticks against an end send nothing.
void Scrollable::setPositionInternal(double offset, bool wheel) {
  const double clamped = std::clamp(offset, 0.0, maxPosition());
  if (std::abs(clamped - position_) < 1e-9) return;
  const double delta = clamped - position_;
  position_ = clamped;
  layoutContent();
  update();
  emit positionChanged(position_);
  ScrollNotification n{ScrollNotification::Kind::Update};
  n.delta = delta;
  n.wheel = wheel;
  emitNotification(n);
}

// A positive delta moves towards the end. The consumer takes its share first and the rest is split
// at the ends: from 90 with a maximum of 100, a delta of 30 gives an Update of 10 and an
// Overscroll of 20.
void Scrollable::applyUserDelta(double delta, bool wheel) {
  if (consumer_) delta = consumer_(delta);
  if (delta == 0) return;
  const double wanted = position_ + delta;
  const double clamped = std::clamp(wanted, 0.0, maxPosition());
  if (clamped != position_) setPositionInternal(clamped, wheel);
  if (wanted != clamped) {
    ScrollNotification n{ScrollNotification::Kind::Overscroll};
    n.overscroll = wanted - clamped;
    n.wheel = wheel;
    emitNotification(n);
  }
}

// Fills in metrics, dragging, source and depth itself, so callers set just the kind and its
// amounts. Outer views receive the metrics of this view, not their own, and depth counts the
// Scrollables on the way up, not the plain widgets between them.
void Scrollable::emitNotification(ScrollNotification n) {
  n.metrics = metrics();
  n.dragging = dragging_;
  n.source = this;
  n.depth = 0;
  emit scrollNotification(n);
  for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
    if (auto* outer = qobject_cast<Scrollable*>(w)) {
      ++n.depth;
      emit outer->scrollNotification(n);
    }
  }
}

// Covers the whole subtree, because a mouse event goes first to the innermost widget under the
// pointer. Widgets added later come in through ChildAdded in eventFilter.
void Scrollable::watchChild(QWidget* child) {
  if (!child || child == this) return;
  child->installEventFilter(this);
  for (QObject* o : child->children())
    if (auto* w = qobject_cast<QWidget*>(o)) watchChild(w);
}

// A press may still become a click, so this only notes where it began and returns false. Velocity
// and time start afresh, so an earlier drag has no effect on this one's fling.
bool Scrollable::pressAt(QPointF globalPos) {
  if (!userScrollable_) return false;
  if (animation_->isRunning()) stopAnimation();  // the user takes over where it is
  pressed_ = true;
  dragging_ = false;
  pressGlobal_ = lastGlobal_ = globalPos;
  velocity_ = 0;
  lastMoveMs_ = AnimationDriver::instance().now();
  emit userPressed();
  return false;
}

// Returns false until the press has become a drag, which lets the child go on receiving its moves.
bool Scrollable::moveTo(QPointF globalPos, qint64 now) {
  if (!pressed_) return false;
  if (!dragging_) {
    const QPointF d = globalPos - pressGlobal_;
    const double along = std::abs(mainOf(d));
    const double across = std::abs(axis_ == Qt::Vertical ? d.x() : d.y());
    // For a vertical view a move of 3 across and 10 along starts a drag, while 12 across and 10
    // along does not. The press stays open, so a later move can still qualify.
    if (along <= kDragSlop || along < across) return false;
    if (pressTarget_ && innerScrollableOnAxis(pressTarget_, this, axis_)) {
      pressed_ = false;  // the inner view of the same axis scrolls instead
      return false;
    }
    dragging_ = true;
    // The child under the press must not see a click when the press became a drag.
    if (pressTarget_ && pressTarget_ != this) {
      // The position lies far outside the child, so one that checks where the button came up, as
      // TabBar does, finds no hit.
      QMouseEvent cancel(QEvent::MouseButtonRelease, QPointF(-100000, -100000), QPointF(-100000, -100000),
                         Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
      QWidget* target = pressTarget_;
      // With the filter in place, eventFilter would swallow this release before the child sees it.
      target->removeEventFilter(this);
      // Without the flag, releaseAt would clear pressed_ and dragging_ and end the drag that has
      // just begun.
      sendingCancel_ = true;  // the ignored release climbs back up to this view
      QApplication::sendEvent(target, &cancel);
      sendingCancel_ = false;
      // Qt keeps sending the moves to the widget that was pressed, so the filter is needed again
      // for the rest of the drag.
      target->installEventFilter(this);
    }
    emit userDragStarted();
    if (!isAnimating() && !wheelActive_) emitNotification({ScrollNotification::Kind::Start});
    // The content follows the pointer from the point where the press became a drag.
    const double sign = mainOf(d) > 0 ? 1.0 : -1.0;
    // Leaves the slop out of the first step: pressed at y 100 and now at 112, the drag counts from
    // 108 and the content moves 4 pixels instead of jumping 12.
    lastGlobal_ = pressGlobal_ + (axis_ == Qt::Vertical ? QPointF(0, sign * kDragSlop) : QPointF(sign * kDragSlop, 0));
    // This makes dt zero below, so the first step of a drag adds no velocity sample.
    lastMoveMs_ = now;
  }
  // Negated because content follows the pointer: moving down or right lowers the offset.
  const double delta = -(mainOf(globalPos) - mainOf(lastGlobal_));
  const qint64 dt = now - lastMoveMs_;
  if (dt > 0) {
    const double instant = delta * 1000.0 / double(dt);
    // Smooths uneven samples by weighting the newest most. Two steps of 10 pixels in 16 ms, 625
    // pixels per second each, bring the velocity from 0 to 375 and then to 525.
    velocity_ = std::clamp(0.6 * instant + 0.4 * velocity_, -kMaxFlingVelocity, kMaxFlingVelocity);
    lastMoveMs_ = now;
  }
  lastGlobal_ = globalPos;
  applyUserDelta(delta, false);
  return true;
}

// Returns true for a drag or the cancelling release; a plain click returns false and goes on to
// the child.
bool Scrollable::releaseAt(QPointF) {
  if (sendingCancel_) return true;
  const bool wasDragging = dragging_;
  const bool wasPressed = pressed_;
  pressed_ = false;
  pressTarget_ = nullptr;
  if (!wasDragging) {
    if (wasPressed) emit userPressReleased();
    return false;
  }
  // Cleared before the signal and settle, so neither sees the view as still dragging.
  dragging_ = false;
  // A pointer that rested before release has no fling left.
  if (AnimationDriver::instance().now() - lastMoveMs_ > 100) velocity_ = 0;
  emit userDragEnded(velocity_);
  settle(velocity_);
  // With nothing moving after the release the End is due now; otherwise the finished handler sends
  // it.
  if (!isAnimating())
    emitNotification({ScrollNotification::Kind::End});
  else
    animationNotified_ = true;
  return true;
}

void Scrollable::resizeEvent(QResizeEvent*) { contentChanged(); }

void Scrollable::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    // A press that a child ignored climbs up here after eventFilter has noted it; starting again
    // would replace pressTarget_ with the view itself.
    if (!pressed_) {
      pressTarget_ = this;
      pressAt(event->globalPosition());
    }
    event->accept();
    return;
  }
  QWidget::mousePressEvent(event);
}

void Scrollable::mouseMoveEvent(QMouseEvent* event) {
  if (moveTo(event->globalPosition(), AnimationDriver::instance().now()))
    event->accept();
  else
    QWidget::mouseMoveEvent(event);
}

void Scrollable::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    // Does nothing if the filter has already handled this release, since pressed_ and dragging_
    // are then false.
    releaseAt(event->globalPosition());
    event->accept();
    return;
  }
  QWidget::mouseReleaseEvent(event);
}

bool Scrollable::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::ChildAdded:
      if (auto* child = qobject_cast<QWidget*>(static_cast<QChildEvent*>(event)->child())) watchChild(child);
      break;
    case QEvent::MouseButtonPress: {
      auto* e = static_cast<QMouseEvent*>(event);
      // A watched widget keeps this filter when it moves to another parent, and its presses no
      // longer concern this view.
      if (e->button() == Qt::LeftButton && liesInside(watched, this)) {
        pressTarget_ = qobject_cast<QWidget*>(watched);
        pressAt(e->globalPosition());
      }
      break;
    }
    case QEvent::MouseMove: {
      auto* e = static_cast<QMouseEvent*>(event);
      if ((e->buttons() & Qt::LeftButton) && moveTo(e->globalPosition(), AnimationDriver::instance().now()))
        return true;
      break;
    }
    case QEvent::MouseButtonRelease: {
      auto* e = static_cast<QMouseEvent*>(event);
      if (e->button() == Qt::LeftButton && releaseAt(e->globalPosition())) return true;
      break;
    }
    default:
      break;
  }
  return QWidget::eventFilter(watched, event);
}

void Scrollable::wheelEvent(QWheelEvent* event) {
  if (!userScrollable_) {
    event->ignore();
    return;
  }
  // A notch of 120 gives 80 pixels and a half step of 60 gives 40; devices that report pixels are
  // followed exactly.
  QPointF d = event->pixelDelta().isNull() ? QPointF(event->angleDelta()) / 120.0 * kWheelNotchPixels
                                           : QPointF(event->pixelDelta());
  double amount = axis_ == Qt::Vertical ? d.y() : d.x();
  if (axis_ == Qt::Horizontal && amount == 0) {
    // A plain wheel turns a horizontal view only when no vertical view around it wants it.
    bool verticalOuter = false;
    for (QWidget* w = parentWidget(); w && !verticalOuter; w = w->parentWidget()) {
      auto* outer = qobject_cast<Scrollable*>(w);
      verticalOuter = outer && outer->axis() == Qt::Vertical;
    }
    if (!verticalOuter || (event->modifiers() & Qt::ShiftModifier)) amount = d.y();
  }
  if (event->inverted()) amount = -amount;
  if (amount == 0) {
    event->ignore();
    return;
  }
  // A positive amount means towards the start, the opposite of the offset's direction, hence the
  // minus sign in the call to applyUserDelta.
  const bool canMove = amount > 0 ? position_ > 0 : position_ < maxPosition();
  // A wheel at the end of a nested view goes on to the view around it.
  for (QWidget* w = parentWidget(); !canMove && !consumer_ && w; w = w->parentWidget()) {
    // The ignored event climbs on to the outer view, which makes the same test for itself. With a
    // consumer the wheel stays here, as the consumer may use the delta even at an end; with no
    // outer view it becomes an Overscroll.
    auto* outer = qobject_cast<Scrollable*>(w);
    if (outer && outer->axis() == axis_) {
      event->ignore();
      return;
    }
  }
  stopAnimation();
  if (!wheelActive_) {
    wheelActive_ = true;
    if (!dragging_) {
      ScrollNotification start{ScrollNotification::Kind::Start};
      start.wheel = true;
      emitNotification(start);
    }
  }
  applyUserDelta(-amount, true);
  // Restarting the timer joins steps into one scroll: steps at 0, 100 and 200 ms end at 360 ms.
  if (wheelTimer_) AnimationDriver::instance().cancel(wheelTimer_);
  wheelTimer_ = AnimationDriver::instance().after(kWheelIdleMs, [this] {
    wheelTimer_ = 0;
    endWheel();
  });
  event->accept();
}

void Scrollable::endWheel() {
  if (!wheelActive_) return;
  wheelActive_ = false;
  ScrollNotification end{ScrollNotification::Kind::End};
  end.wheel = true;
  if (!dragging_ && !isAnimating()) emitNotification(end);
}

void Scrollable::keyPressEvent(QKeyEvent* event) {
  if (!userScrollable_) return QWidget::keyPressEvent(event);
  const bool vertical = axis_ == Qt::Vertical;
  // A tenth of the old view stays visible: in a viewport of 600 a page moves 540.
  const double page = viewportExtent() * 0.9;
  // Steps count from where the view is now, not from the target of a running animation, and
  // animateTo cuts them at the ends.
  double target = position_;
  switch (event->key()) {
    case Qt::Key_Down:
      // The base class ignores an arrow across the axis, so it can reach a parent that scrolls
      // that way.
      if (!vertical) return QWidget::keyPressEvent(event);
      target += 40;
      break;
    case Qt::Key_Up:
      if (!vertical) return QWidget::keyPressEvent(event);
      target -= 40;
      break;
    case Qt::Key_Right:
      if (vertical) return QWidget::keyPressEvent(event);
      target += 40;
      break;
    case Qt::Key_Left:
      if (vertical) return QWidget::keyPressEvent(event);
      target -= 40;
      break;
    case Qt::Key_PageDown:
      target += page;
      break;
    case Qt::Key_PageUp:
      target -= page;
      break;
    case Qt::Key_Home:
      target = 0;
      break;
    case Qt::Key_End:
      target = maxPosition();
      break;
    default:
      return QWidget::keyPressEvent(event);
  }
  animateTo(target, 200, QEasingCurve::OutCubic);
  event->accept();
}

}  // namespace dorv::platform::ui
