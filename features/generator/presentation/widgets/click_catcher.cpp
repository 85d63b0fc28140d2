/*
 * Watches the pointer events of a child widget through an event filter and, as a fallback, its own
 * events, and recognises clicks and taps among them. Both routes meet in one place that drops
 * repeats and reduces Qt events to a small pointer record, which a press and release state machine
 * then judges. Mouse and stylus presses are remembered apart from touches, because the two follow
 * different rules. The filter does not consume anything, so the child keeps working as before.
 */
#include "features/generator/presentation/widgets/click_catcher.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QTouchEvent>

#include <cmath>

#include "platform/async/scheduler.h"

namespace dorv::generator {

namespace {

ClickCatcher::Kind kindOf(const QPointerEvent* e) {
  const QPointingDevice* device = e->pointingDevice();
  if (!device) return ClickCatcher::Kind::mouse;
  switch (device->type()) {
    case QInputDevice::DeviceType::TouchScreen:
    case QInputDevice::DeviceType::TouchPad:
      return ClickCatcher::Kind::touch;
    case QInputDevice::DeviceType::Stylus:
    case QInputDevice::DeviceType::Airbrush:
      return ClickCatcher::Kind::stylus;
    default:
      return ClickCatcher::Kind::mouse;
  }
}

double distance(QPointF a, QPointF b) { return std::hypot(a.x() - b.x(), a.y() - b.y()); }

}  // namespace

ClickCatcher::ClickCatcher(QWidget* child, QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_AcceptTouchEvents);
  if (child) setChild(child);
}

void ClickCatcher::setChild(QWidget* child) {
  // Without this the former child would go on feeding events into the catcher.
  if (child_) child_->removeEventFilter(this);
  child_ = child;
  if (!child_) return;
  child_->setParent(this);
  child_->installEventFilter(this);
  child_->setGeometry(rect());
  // QWidget::setParent hides the widget, so it has to be shown again.
  child_->show();
}

QSize ClickCatcher::sizeHint() const { return child_ ? child_->sizeHint() : QWidget::sizeHint(); }

void ClickCatcher::resizeEvent(QResizeEvent*) {
  if (child_) child_->setGeometry(rect());
}

bool ClickCatcher::handle(const Pointer& p) {
  switch (p.phase) {
    case Phase::down:
      if (p.kind == Kind::touch) {
        // Recorded even without a callback; whether one is set is checked on release.
        touchDown_ = p.screen;
        touchLocal_ = p.local;
        return false;
      }
      // The left button must be the only one held, so a press made together with another button
      // starts no click.
      if (!isEnabledCatcher() || p.buttons != Qt::MouseButtons(Qt::LeftButton)) return false;
      downPosition_ = p.screen;
      downLocal_ = p.local;
      downStamp_ = p.time;
      return false;
    case Phase::up: {
      if (p.kind == Kind::touch) {
        // The tap path: a touch lifted near where it went down.
        const auto down = std::exchange(touchDown_, std::nullopt);
        touchLocal_.reset();
        // The stored press was already taken out above, so a rejected release leaves nothing for a
        // later one to pair with. A touch has no time limit, only the slop: with 12, a shift of
        // (6, 8) is 10 and fires, while (9, 12) is 15 and does not.
        if (!isEnabledCatcher() || !down || distance(*down, p.screen) > slop_) return false;
        fire(p.local);
        return true;
      }
      const auto position = std::exchange(downPosition_, std::nullopt);
      const auto local = std::exchange(downLocal_, std::nullopt);
      const auto stamp = std::exchange(downStamp_, std::nullopt);
      if (!position || !local || !stamp) return false;
      if (distance(*position, p.screen) > slop_) return false;
      if (p.time - *stamp > maxDuration_) return false;
      fire(*local);
      return true;
    }
    case Phase::cancel:
      downPosition_.reset();
      downLocal_.reset();
      downStamp_.reset();
      touchDown_.reset();
      touchLocal_.reset();
      return false;
  }
  return false;
}

// When both callbacks are set, both run, the one with the position first.
void ClickCatcher::fire(QPointF local) {
  if (onTapAt_) onTapAt_(local);
  if (onTap_) onTap_();
}

bool ClickCatcher::takeEvent(QEvent* event) {
  // An event the child did not take comes again through the catcher: it counts once.
  if (event == seen_ && event->type() == seenType_) return false;
  // The stored pointer is only compared and not dereferenced, since the event may be gone by the
  // next call.
  seen_ = event;
  seenType_ = event->type();
  const auto now = platform::async::defaultScheduler().monotonic();
  switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease: {
      auto* e = static_cast<QMouseEvent*>(event);
      // A touch the system turned into a mouse event already took the tap path.
      if (e->source() != Qt::MouseEventNotSynthesized) return false;
      Pointer p;
      p.kind = kindOf(e);
      p.phase = event->type() == QEvent::MouseButtonPress ? Phase::down : Phase::up;
      p.buttons = e->buttons();
      p.screen = e->globalPosition();
      // Mapping from the global position gives catcher coordinates whether the event was addressed
      // to the child or to the catcher.
      p.local = mapFromGlobal(e->globalPosition());
      p.time = now;
      handle(p);
      return false;
    }
    case QEvent::TouchBegin:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel: {
      auto* e = static_cast<QTouchEvent*>(event);
      // A touch that begins or ends with several points is no tap, and the cancel also forgets a
      // pending mouse press.
      if (e->points().size() != 1 && event->type() != QEvent::TouchCancel) {
        handle({Kind::touch, Phase::cancel});
        return false;
      }
      Pointer p;
      p.kind = Kind::touch;
      p.phase = event->type() == QEvent::TouchBegin ? Phase::down
                : event->type() == QEvent::TouchEnd ? Phase::up
                                                    : Phase::cancel;
      // A cancel may carry no points; its positions then stay at their defaults, which the cancel
      // phase does not read.
      if (!e->points().isEmpty()) {
        p.screen = e->points().first().globalPosition();
        p.local = mapFromGlobal(p.screen);
      }
      p.time = now;
      handle(p);
      return false;
    }
    default:
      return false;
  }
}

bool ClickCatcher::eventFilter(QObject* watched, QEvent* event) {
  if (watched == child_) takeEvent(event);
  return false;  // the child sees every event
}

bool ClickCatcher::event(QEvent* event) {
  // Events the child passed on (or that hit the catcher beside it).
  if (event->type() == QEvent::TouchBegin) {
    takeEvent(event);
    // Qt sends the rest of a touch sequence only to a widget that accepted its beginning, so
    // without this the matching end would be missed.
    event->accept();
    return true;
  }
  if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease ||
      event->type() == QEvent::TouchEnd || event->type() == QEvent::TouchCancel) {
    takeEvent(event);
    event->accept();
    return true;
  }
  return QWidget::event(event);
}

}  // namespace dorv::generator
