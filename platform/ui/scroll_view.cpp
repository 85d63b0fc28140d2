/*
 * Scrolls one owned widget by moving it inside the viewport. contentExtent() measures it along the
 * axis and layoutContent() places it by the scroll position, while a layout request from the
 * content leads to contentChanged(), so that a new size is taken up.
 */
#include "platform/ui/scroll_view.h"

#include <QEvent>
#include <QLayout>

namespace dorv::platform::ui {

ScrollView::ScrollView(Qt::Orientation axis, QWidget* parent) : Scrollable(axis, parent) {}

void ScrollView::setWidget(QWidget* content) {
  delete content_;
  content_ = content;
  if (!content_) return contentChanged();
  content_->setParent(this);
  content_->installEventFilter(this);
  watchChild(content_);
  content_->show();
  contentChanged();
}

double ScrollView::contentExtent() const {
  if (!content_) return 0;
  if (axis() == Qt::Vertical) {
    const int w = width();
    // Wrapped text gets taller as the view gets narrower, so the height is asked for at the
    // current width where the content supports that.
    const int h = content_->hasHeightForWidth() ? content_->heightForWidth(w) : content_->sizeHint().height();
    return std::max(h, content_->minimumSizeHint().height());
  }
  return std::max(content_->sizeHint().width(), content_->minimumSizeHint().width());
}

void ScrollView::layoutContent() {
  if (!content_) return;
  const int extent = int(std::ceil(contentExtent()));
  // Scrolling moves the content the opposite way: padding 16 and position 120 place it at -104.
  const int start = int(std::round(leadingPadding() - position()));
  if (axis() == Qt::Vertical)
    content_->setGeometry(0, start, width(), extent);
  else
    content_->setGeometry(start, 0, extent, height());
}

bool ScrollView::eventFilter(QObject* watched, QEvent* event) {
  if (watched == content_ && event->type() == QEvent::LayoutRequest) {
    contentChanged();
  }
  return Scrollable::eventFilter(watched, event);
}

double ScrollView::offsetOf(QWidget* child) const {
  if (!content_ || !child) return 0;
  // Measured against the content, so the result does not depend on the scroll position.
  const QPoint p = child->mapTo(content_, QPoint(0, 0));
  return leadingPadding() + (axis() == Qt::Vertical ? p.y() : p.x());
}

void ScrollView::ensureVisible(QWidget* child, double alignment, int durationMs) {
  if (!content_ || !child || !content_->isAncestorOf(child)) return;
  const double start = offsetOf(child);
  const double extent = axis() == Qt::Vertical ? child->height() : child->width();
  // A child of 100 at offset 600 in a viewport of 400 gives 600 for alignment 0, 450 for 0.5 and
  // 300 for 1.
  const double target = start - alignment * (viewportExtent() - extent);
  animateTo(target, durationMs);
}

QSize ScrollView::sizeHint() const {
  return content_ ? content_->sizeHint().boundedTo(QSize(800, 600)) : QSize(200, 200);
}

}  // namespace dorv::platform::ui
