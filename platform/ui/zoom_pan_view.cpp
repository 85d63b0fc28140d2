#include "platform/ui/zoom_pan_view.h"

#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QTouchEvent>
#include <QWheelEvent>

#include <cmath>
#include <limits>

namespace dorv::platform::ui {

ZoomPanView::ZoomPanView(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_AcceptTouchEvents);
  setObjectName("zoomPanView");
}

void ZoomPanView::setContentSize(QSizeF size) {
  contentSize_ = size;
  apply(scale_, translation_);
}

void ZoomPanView::setContentPainter(ContentPainter painter) {
  painter_ = std::move(painter);
  update();
}

void ZoomPanView::setImage(QImage image) {
  image_ = std::move(image);
  setContentSize(image_.size());
  update();
}

void ZoomPanView::setScaleLimits(double minScale, double maxScale) {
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
  const double s = std::clamp(scale_ * factor, minScale_, maxScale_);
  // The content point under the pointer stays under it.
  const QPointF anchor = toContent(viewPoint);
  apply(s, viewPoint - anchor * s);
}

QPointF ZoomPanView::clampTranslation(double scale, QPointF t) const {
  if (std::isinf(margin_)) return t;
  const double left = -margin_ * scale, top = -margin_ * scale;
  const double w = (contentSize_.width() + 2 * margin_) * scale;
  const double h = (contentSize_.height() + 2 * margin_) * scale;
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
  if (scale == scale_ && translation == translation_) return;
  scale_ = scale;
  translation_ = translation;
  placeChildren();
  update();
  emit transformChanged(transform());
}

void ZoomPanView::placeChild(QWidget* child, QPointF contentPoint) {
  if (!child) return;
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
  placed_.erase(std::remove_if(placed_.begin(), placed_.end(), [](const Placed& p) { return !p.widget; }),
                placed_.end());
  for (const Placed& p : placed_) {
    const QPointF c = toView(p.point);
    const QSize s = p.widget->size().isEmpty() ? p.widget->sizeHint() : p.widget->size();
    p.widget->setGeometry(int(std::round(c.x() - s.width() / 2.0)), int(std::round(c.y() - s.height() / 2.0)),
                          s.width(), s.height());
  }
}

void ZoomPanView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.setRenderHint(QPainter::Antialiasing);
  p.setTransform(transform());
  if (!image_.isNull()) p.drawImage(QPointF(0, 0), image_);
  if (painter_) painter_(p);
}

void ZoomPanView::resizeEvent(QResizeEvent*) {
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
  lastPos_ = event->position();
}

void ZoomPanView::mouseReleaseEvent(QMouseEvent* event) {
  if (!panning_) return QWidget::mouseReleaseEvent(event);
  panning_ = false;
  emit interactionEnded();
}

void ZoomPanView::wheelEvent(QWheelEvent* event) {
  if (!zoomEnabled_) return event->ignore();
  const double steps = event->angleDelta().y() != 0 ? event->angleDelta().y() : event->pixelDelta().y();
  zoomAt(event->position(), std::pow(1.0015, steps));
  event->accept();
}

bool ZoomPanView::event(QEvent* event) {
  switch (event->type()) {
    case QEvent::NativeGesture: {
      auto* g = static_cast<QNativeGestureEvent*>(event);
      if (g->gestureType() == Qt::ZoomNativeGesture) {
        zoomAt(g->position(), 1.0 + g->value());
        return true;
      }
      break;
    }
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd: {
      auto* t = static_cast<QTouchEvent*>(event);
      const auto& points = t->points();
      if (points.size() == 2 && zoomEnabled_) {
        const QPointF a = points[0].position(), b = points[1].position();
        const double distance = std::hypot(a.x() - b.x(), a.y() - b.y());
        if (pinchStartDistance_ <= 0 || event->type() == QEvent::TouchBegin) {
          pinchStartDistance_ = distance;
          pinchStartScale_ = scale_;
        } else if (pinchStartDistance_ > 0) {
          zoomAt((a + b) / 2, pinchStartScale_ * distance / pinchStartDistance_ / scale_);
        }
      } else if (points.size() == 1 && panEnabled_) {
        // One finger pans, as the mouse does.
        const QPointF pos = points[0].position();
        if (event->type() == QEvent::TouchBegin || pinchStartDistance_ > 0)
          lastPos_ = pos;
        else
          apply(scale_, translation_ + (pos - lastPos_));
        lastPos_ = pos;
        pinchStartDistance_ = 0;
      }
      if (event->type() == QEvent::TouchEnd) pinchStartDistance_ = 0;
      event->accept();
      return true;
    }
    default:
      break;
  }
  return QWidget::event(event);
}

}  // namespace dorv::platform::ui
