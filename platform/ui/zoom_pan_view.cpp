/*
 * Maps content to view as content * scale + translation, and turns mouse, wheel, touch and native
 * gesture input into changes of those two values. Zooming runs through zoomAt(); panning goes
 * straight to apply(), which clamps both values, moves the placed children, repaints and emits
 * transformChanged(). A resize clamps the translation again without apply(). Flags for mouse,
 * child, touch, pinch and gesture input decide when the interaction signals are emitted, so that a
 * pinch within a touch on the view is not reported a second time.
 */
#include "platform/ui/zoom_pan_view.h"

#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QTouchEvent>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <limits>

namespace dorv::platform::ui {

ZoomPanView::ZoomPanView(QWidget* parent) : QWidget(parent) {
  // Without this attribute Qt does not deliver touch events to the widget, and event() would see
  // no fingers.
  setAttribute(Qt::WA_AcceptTouchEvents);
  setObjectName("zoomPanView");
}

void ZoomPanView::setContentSize(QSizeF size) {
  contentSize_ = size;
  // The bounds depend on the content size, so the present translation has to be clamped again.
  apply(scale_, translation_);
}

void ZoomPanView::setContentPainter(ContentPainter painter) {
  painter_ = std::move(painter);
  update();
}

void ZoomPanView::setImage(QImage image) {
  image_ = std::move(image);
  setContentSize(image_.size());
  // apply() repaints only when the transform changes, so a new image of the same size needs its
  // own update.
  update();
}

void ZoomPanView::setScaleLimits(double minScale, double maxScale) {
  // A scale above zero keeps the division in toContent() defined, and a maximum no lower than the
  // minimum keeps std::clamp valid.
  minScale_ = std::max(0.01, minScale);
  maxScale_ = std::max(minScale_, maxScale);
  apply(scale_, translation_);
}

void ZoomPanView::setBoundaryMargin(double margin) {
  margin_ = margin;
  apply(scale_, translation_);
}

QTransform ZoomPanView::transform() const {
  return QTransform(scale_, 0, 0, scale_, translation_.x(), translation_.y());
}

QPointF ZoomPanView::toContent(QPointF viewPoint) const { return (viewPoint - translation_) / scale_; }
QPointF ZoomPanView::toView(QPointF contentPoint) const { return contentPoint * scale_ + translation_; }

void ZoomPanView::setTransform(double scale, QPointF translation) { apply(scale, translation); }

void ZoomPanView::reset() { apply(1.0, QPointF()); }

void ZoomPanView::zoomAt(QPointF viewPoint, double factor) {
  if (!zoomEnabled_ || factor <= 0) return;
  // The scale is limited before the translation is worked out from it; otherwise zooming on at a
  // limit would shift the content. From scale 1 without translation, factor 2 at (100, 50) gives
  // scale 2 and translation (-100, -50), before the bounds apply.
  const double s = std::clamp(scale_ * factor, minScale_, maxScale_);
  // The content point under the pointer stays under it.
  const QPointF anchor = toContent(viewPoint);
  apply(s, viewPoint - anchor * s);
}

QPointF ZoomPanView::clampTranslation(double scale, QPointF t) const {
  // An infinite margin would turn the sums below into infinity minus infinity, which is not a
  // number.
  if (std::isinf(margin_)) return t;
  const double left = -margin_ * scale, top = -margin_ * scale;
  const double w = (contentSize_.width() + 2 * margin_) * scale;
  const double h = (contentSize_.height() + 2 * margin_) * scale;
  // Works on one axis, where start is the boundary's near edge at zero translation. Content 100
  // wide with margin 10 at scale 2 has start -20 and extent 240; in a viewport of 150 the
  // translation may run from -70 to 20. At scale 1 the extent of 120 fits, and the result is 15 +
  // 10 = 25, which centres it.
  auto clampAxis = [](double tv, double start, double extent, double viewport) {
    // The boundary covers the viewport when it can; a smaller one is centred.
    if (extent <= viewport) return (viewport - extent) / 2.0 - start;
    return std::clamp(tv, viewport - extent - start, -start);
  };
  return {clampAxis(t.x(), left, w, width()), clampAxis(t.y(), top, h, height())};
}

void ZoomPanView::apply(double scale, QPointF translation) {
  scale = std::clamp(scale, minScale_, maxScale_);
  translation = clampTranslation(scale, translation);
  // An unchanged transform neither repaints nor emits, for instance when a pan pushes against the
  // boundary.
  if (scale == scale_ && translation == translation_) return;
  scale_ = scale;
  translation_ = translation;
  placeChildren();
  update();
  emit transformChanged(transform());
}

void ZoomPanView::placeChild(QWidget* child, QPointF contentPoint) {
  if (!child) return;
  // Reparenting hides a widget in Qt, hence the show() below. Placing the same child again moves
  // its point instead of adding a second entry.
  child->setParent(this);
  auto it = std::find_if(placed_.begin(), placed_.end(), [child](const Placed& p) { return p.widget == child; });
  if (it == placed_.end())
    placed_.push_back({child, contentPoint});
  else
    it->point = contentPoint;
  child->show();
  placeChildren();
}

void ZoomPanView::placeChildren() {
  // A child destroyed elsewhere leaves a null QPointer; such entries must go before the loop
  // dereferences them.
  placed_.erase(std::remove_if(placed_.begin(), placed_.end(), [](const Placed& p) { return !p.widget; }),
                placed_.end());
  for (const Placed& p : placed_) {
    const QPointF c = toView(p.point);
    // A child without a size takes its size hint. Otherwise its current size is kept, so zooming
    // moves it but does not scale it.
    const QSize s = p.widget->size().isEmpty() ? p.widget->sizeHint() : p.widget->size();
    p.widget->setGeometry(int(std::round(c.x() - s.width() / 2.0)), int(std::round(c.y() - s.height() / 2.0)),
                          s.width(), s.height());
  }
}

void ZoomPanView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.setRenderHint(QPainter::Antialiasing);
  // From here on drawing is in content coordinates. The image goes first, so the content painter
  // draws over it.
  p.setTransform(transform());
  if (!image_.isNull()) p.drawImage(QPointF(0, 0), image_);
  if (painter_) painter_(p);
}

void ZoomPanView::resizeEvent(QResizeEvent*) {
  // The viewport size is part of the bounds. Content 100 wide without margin at scale 1 is centred
  // at 25 in a view of 150 and moves to 50 when the view grows to 200.
  const QPointF t = clampTranslation(scale_, translation_);
  if (t != translation_) {
    translation_ = t;
    emit transformChanged(transform());
  }
  placeChildren();
}

void ZoomPanView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !panEnabled_) return QWidget::mousePressEvent(event);
  panning_ = true;
  lastPos_ = event->position();
  emit interactionStarted();
  event->accept();
}

void ZoomPanView::mouseMoveEvent(QMouseEvent* event) {
  if (!panning_) return QWidget::mouseMoveEvent(event);
  apply(scale_, translation_ + (event->position() - lastPos_));
  // Follows the pointer even when the pan was clamped, so turning back at the boundary moves the
  // content at once.
  lastPos_ = event->position();
}

void ZoomPanView::mouseReleaseEvent(QMouseEvent* event) {
  if (!panning_) return QWidget::mouseReleaseEvent(event);
  panning_ = false;
  emit interactionEnded();
}

void ZoomPanView::wheelEvent(QWheelEvent* event) {
  if (!zoomEnabled_) return event->ignore();
  // A mouse wheel's turn is one interaction; a touchpad's scroll lasts from its begin to its end
  // (its momentum included).
  const Qt::ScrollPhase phase = event->phase();
  if (phase == Qt::NoScrollPhase || (phase != Qt::ScrollEnd && !gesturing_)) emit interactionStarted();
  if (phase != Qt::NoScrollPhase) gesturing_ = phase != Qt::ScrollEnd;
  // The pixel delta stands in when the vertical angle delta is zero.
  const double steps = event->angleDelta().y() != 0 ? event->angleDelta().y() : event->pixelDelta().y();
  // A power makes equal turns cancel: a notch of 120 zooms by about 1.197, and the notch back by
  // its inverse.
  if (steps != 0) zoomAt(event->position(), std::pow(1.0015, steps));
  event->accept();
  if (!gesturing_) emit interactionEnded();
}

void ZoomPanView::pinch(QEvent::Type type, QPointF a, QPointF b) {
  const double distance = std::hypot(a.x() - b.x(), a.y() - b.y());
  // The first call, a new touch or a zero start distance records the baseline without zooming; the
  // last case also avoids a division by zero.
  if (!pinching_ || type == QEvent::TouchBegin || pinchStartDistance_ <= 0) {
    if (!pinching_ && !touching_) emit interactionStarted();
    pinching_ = true;
    pinchStartDistance_ = distance;
    pinchStartScale_ = scale_;
  } else {
    // Measures against the start of the pinch, so steps cut off by a scale limit do not add up to
    // drift. Started at 100 pixels and scale 1.5, a distance of 150 asks for scale 2.25; if the
    // scale is now 2, the factor is 1.125.
    zoomAt((a + b) / 2, pinchStartScale_ * distance / pinchStartDistance_ / scale_);
  }
}

void ZoomPanView::endPinch() {
  // Clearing the distance makes the next pinch take a new baseline. Callers need not check whether
  // a pinch is under way.
  pinchStartDistance_ = 0;
  if (!pinching_) return;
  pinching_ = false;
  if (!touching_) emit interactionEnded();
}

void ZoomPanView::panThrough(QWidget* child, double slop) {
  if (!child) return;
  through_.erase(std::remove_if(through_.begin(), through_.end(), [](const Through& t) { return !t.widget; }),
                 through_.end());
  for (Through& t : through_)
    if (t.widget == child) {
      // A repeated call for the same child just changes its slop.
      t.slop = slop;
      return;
    }
  through_.push_back({child, slop});
  child->installEventFilter(this);
}

bool ZoomPanView::eventFilter(QObject* watched, QEvent* event) {
  auto it = std::find_if(through_.begin(), through_.end(), [watched](const Through& t) { return t.widget == watched; });
  if (it == through_.end()) return QWidget::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::MouseButtonPress: {
      auto* m = static_cast<QMouseEvent*>(event);
      if (m->button() == Qt::LeftButton && panEnabled_ && !panning_) {
        childDown_ = true;
        childPanning_ = false;
        // Mapped through global coordinates because the child itself may move with the pan, which
        // would distort positions relative to it.
        childDownAt_ = mapFromGlobal(m->globalPosition());
        lastPos_ = childDownAt_;
      }
      break;
    }
    case QEvent::MouseMove: {
      auto* m = static_cast<QMouseEvent*>(event);
      if (!childDown_ || !(m->buttons() & Qt::LeftButton)) break;
      const QPointF pos = mapFromGlobal(m->globalPosition());
      if (!childPanning_) {
        const QPointF d = pos - childDownAt_;
        // lastPos_ stays at the press until the slop is exceeded, so the first pan covers the
        // whole way: with slop 8, a pointer 10 pixels away moves the view by 10.
        if (std::hypot(d.x(), d.y()) <= it->slop) break;
        childPanning_ = true;
        emit interactionStarted();
      }
      apply(scale_, translation_ + (pos - lastPos_));
      lastPos_ = pos;
      break;
    }
    case QEvent::MouseButtonRelease: {
      auto* m = static_cast<QMouseEvent*>(event);
      if (m->button() != Qt::LeftButton || !childDown_) break;
      childDown_ = false;
      if (childPanning_) {
        childPanning_ = false;
        emit interactionEnded();
      }
      break;
    }
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel: {
      auto* t = static_cast<QTouchEvent*>(event);
      const auto& points = t->points();
      if (points.size() == 2 && zoomEnabled_ && event->type() != QEvent::TouchEnd &&
          event->type() != QEvent::TouchCancel)
        pinch(event->type(), mapFromGlobal(points[0].globalPosition()), mapFromGlobal(points[1].globalPosition()));
      else if (points.size() != 2 || event->type() == QEvent::TouchEnd || event->type() == QEvent::TouchCancel)
        endPinch();
      break;
    }
    default:
      break;
  }
  return false;  // the child still handles its own events
}

bool ZoomPanView::event(QEvent* event) {
  switch (event->type()) {
    case QEvent::NativeGesture: {
      auto* g = static_cast<QNativeGestureEvent*>(event);
      switch (g->gestureType()) {
        case Qt::BeginNativeGesture:
          gesturing_ = true;
          emit interactionStarted();
          return true;
        case Qt::ZoomNativeGesture:
          // A zoom step that comes without a begin is reported as an interaction of its own.
          if (!gesturing_) emit interactionStarted();
          // The gesture's value is a relative change: 0.1 zooms by 1.1.
          zoomAt(g->position(), 1.0 + g->value());
          if (!gesturing_) emit interactionEnded();
          return true;
        case Qt::EndNativeGesture:
          if (gesturing_) {
            gesturing_ = false;
            emit interactionEnded();
          }
          return true;
        default:
          break;
      }
      break;
    }
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel: {
      auto* t = static_cast<QTouchEvent*>(event);
      const auto& points = t->points();
      const bool ending = event->type() == QEvent::TouchEnd || event->type() == QEvent::TouchCancel;
      // The touch from its first finger down to its last finger up is one interaction.
      if (!touching_ && !ending) {
        touching_ = true;
        emit interactionStarted();
      }
      if (points.size() == 2 && zoomEnabled_ && !ending) {
        pinch(event->type(), points[0].position(), points[1].position());
      } else if (points.size() == 1 && panEnabled_ && !ending) {
        // One finger pans, as the mouse does (from where it is when a pinch turns into a pan).
        const QPointF pos = points[0].position();
        // After a pinch, the first one-finger update just records the position; panning from the
        // old lastPos_ would make the content jump.
        if (event->type() != QEvent::TouchBegin && !pinching_) apply(scale_, translation_ + (pos - lastPos_));
        if (pinching_) endPinch();
        lastPos_ = pos;
      }
      if (ending) {
        // Has to run while touching_ is still set, so that endPinch() stays silent and the touch
        // ends with one signal.
        endPinch();
        if (touching_) {
          touching_ = false;
          emit interactionEnded();
        }
      }
      event->accept();
      // Qt sends the updates of a touch to the widget that accepted its begin, so the event is
      // taken even when it moves nothing.
      return true;
    }
    default:
      break;
  }
  return QWidget::event(event);
}

}  // namespace dorv::platform::ui
