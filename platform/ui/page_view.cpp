#include "platform/ui/page_view.h"
#include "platform/ui/built_widgets.h"

#include "platform/ui/icon.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>

#include <cmath>

namespace dorv::platform::ui {

PageView::PageView(Qt::Orientation axis, QWidget* parent) : Scrollable(axis, parent) {
  connect(this, &Scrollable::scrollNotification, this, [this](const ScrollNotification& n) {
    if (n.depth == 0 && n.kind == ScrollNotification::Kind::End && n.wheel) snapToNearest();
  });
  // A press that stopped an animation between two pages must not leave the view there.
  connect(this, &Scrollable::userPressReleased, this, [this] {
    if (!isAnimating()) snapToNearest();
  });
  connect(this, &Scrollable::positionChanged, this, &PageView::notifyPage);
}

void PageView::notifyPage() {
  emit pageChanged(page());
  const int current = currentPage();
  if (current != current_) {
    current_ = current;
    emit currentPageChanged(current);
  }
}

void PageView::setBuilder(Builder builder) {
  builder_ = std::move(builder);
  discardBuiltOutside(built_, 0, -1);
  layoutContent();
}

void PageView::setPageCount(int count) {
  count_ = std::max(0, count);
  discardBuiltOutside(built_, 0, count_ - 1);
  applyPending();
  contentChanged();
}

void PageView::applyPending() {
  if (!pending_ || !laidOut()) return;
  const int index = std::clamp(*pending_, 0, count_ - 1);
  pending_.reset();
  setPositionSilently(index * laidOutExtent_);
}

void PageView::setKeepNeighbours(int count) {
  keep_ = std::max(0, count);
  layoutContent();
}

double PageView::page() const {
  if (pending_) return count_ > 0 ? std::clamp(*pending_, 0, count_ - 1) : *pending_;
  return laidOutExtent_ > 0 ? position() / laidOutExtent_ : 0.0;
}

int PageView::currentPage() const { return count_ == 0 ? 0 : std::clamp(int(std::round(page())), 0, count_ - 1); }

QWidget* PageView::pageWidget(int index) const {
  auto it = built_.find(index);
  return it == built_.end() ? nullptr : it->second;
}

double PageView::contentExtent() const { return count_ * viewportExtent(); }

void PageView::layoutContent() {
  const double p = page();
  const int first = std::max(0, int(std::floor(p)) - keep_);
  const int last = std::min(count_ - 1, int(std::ceil(p)) + keep_);
  discardBuiltOutside(built_, first, last);
  const int extent = int(viewportExtent());
  for (int i = first; i <= last; ++i) {
    QWidget*& w = built_[i];
    if (!w && builder_) {
      w = builder_(i);
      if (w) {
        w->setParent(this);
        watchChild(w);
        w->show();
      }
    }
    if (!w) continue;
    const int start = int(std::round(i * double(extent) - position()));
    if (axis() == Qt::Horizontal)
      w->setGeometry(start, 0, extent, height());
    else
      w->setGeometry(0, start, width(), extent);
  }
}

void PageView::settle(double velocity) {
  const double p = page();
  int target;
  if (velocity > kFlingVelocity)
    target = int(std::floor(p)) + 1;
  else if (velocity < -kFlingVelocity)
    target = int(std::ceil(p)) - 1;
  else
    target = int(std::round(p));
  animateToPage(target, 250, QEasingCurve::OutCubic);
}

void PageView::snapToNearest() {
  const double p = page();
  if (std::abs(p - std::round(p)) > 0.001) animateToPage(int(std::round(p)), 140, QEasingCurve::OutCubic);
}

void PageView::animateToPage(int index, int durationMs, QEasingCurve curve) {
  if (!laidOut()) {
    jumpToPage(index);
    return;
  }
  animateTo(std::clamp(index, 0, count_ - 1) * viewportExtent(), durationMs, curve);
}

void PageView::jumpToPage(int index) {
  if (!laidOut()) {
    pending_ = std::max(0, index);
    layoutContent();
    notifyPage();
    return;
  }
  pending_.reset();
  jumpTo(std::clamp(index, 0, count_ - 1) * viewportExtent());
}

void PageView::resizeEvent(QResizeEvent* event) {
  // The page stays the one shown (or asked for) at the old width.
  const double p = page();
  laidOutExtent_ = viewportExtent();
  if (pending_ && laidOut()) {
    applyPending();
  } else if (!pending_) {
    setPositionSilently(p * laidOutExtent_);
  }
  Scrollable::resizeEvent(event);
}

PageController::PageController(QObject* parent) : QObject(parent) {}

void PageController::attach(PageView* view) {
  if (view_) disconnect(view_, nullptr, this, nullptr);
  view_ = view;
  if (!view_) return;
  connect(view_, &PageView::pageChanged, this, &PageController::pageChanged);
  connect(view_, &Scrollable::userPressed, this, &PageController::userInteracted);
  connect(view_, &Scrollable::scrollNotification, this, [this](const ScrollNotification& n) {
    if (n.depth == 0 && n.wheel && n.kind == ScrollNotification::Kind::Start) emit userInteracted();
  });
}

double PageController::page() const { return view_ ? view_->page() : 0.0; }
double PageController::offset() const { return view_ ? view_->position() : 0.0; }
double PageController::viewportExtent() const { return view_ ? view_->viewportExtent() : 0.0; }
bool PageController::isAnimating() const { return view_ && view_->isAnimating(); }

void PageController::animateTo(double offset, int durationMs, QEasingCurve curve) {
  if (view_) view_->animateTo(offset, durationMs, curve);
}

void PageController::animateToPage(int index, int durationMs, QEasingCurve curve) {
  if (view_) view_->animateToPage(index, durationMs, curve);
}

void PageController::jumpTo(double offset) {
  if (view_) view_->jumpTo(offset);
}

void PageController::jumpToPage(int index) {
  if (view_) view_->jumpToPage(index);
}

void PageController::stop() {
  if (view_) view_->stopAnimation();
}

PageIndicator::PageIndicator(QWidget* parent) : QWidget(parent) {
  setFocusPolicy(Qt::TabFocus);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void PageIndicator::setCount(int count) {
  count_ = std::max(0, count);
  updateGeometry();
  update();
}

void PageIndicator::setPage(double page) {
  page_ = page;
  update();
}

void PageIndicator::setColours(QColor active, QColor inactive) {
  active_ = active;
  inactive_ = inactive;
  update();
}

void PageIndicator::setDotSize(int size, int spacing) {
  dot_ = size;
  spacing_ = spacing;
  updateGeometry();
}

void PageIndicator::attach(PageController* controller) {
  connect(controller, &PageController::pageChanged, this, &PageIndicator::setPage);
  connect(this, &PageIndicator::pageRequested, controller, [controller](int i) { controller->animateToPage(i); });
  if (controller->view()) setCount(controller->view()->pageCount());
  setPage(controller->page());
}

QSize PageIndicator::sizeHint() const { return {count_ * dot_ + std::max(0, count_ - 1) * spacing_ + 8, dot_ + 8}; }

QRect PageIndicator::dotRect(int index) const {
  const int total = count_ * dot_ + std::max(0, count_ - 1) * spacing_;
  const int x0 = (width() - total) / 2;
  return QRect(x0 + index * (dot_ + spacing_), (height() - dot_) / 2, dot_, dot_);
}

void PageIndicator::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  for (int i = 0; i < count_; ++i) {
    const double closeness = std::clamp(1.0 - std::abs(page_ - i), 0.0, 1.0);
    QColor c;
    c.setRgbF(inactive_.redF() + (active_.redF() - inactive_.redF()) * closeness,
              inactive_.greenF() + (active_.greenF() - inactive_.greenF()) * closeness,
              inactive_.blueF() + (active_.blueF() - inactive_.blueF()) * closeness,
              inactive_.alphaF() + (active_.alphaF() - inactive_.alphaF()) * closeness);
    p.setBrush(c);
    p.drawEllipse(dotRect(i));
  }
  if (hasFocus()) paintFocusRing(p, QRectF(rect()).adjusted(1, 1, -1, -1), height() / 2.0, active_);
}

void PageIndicator::mouseReleaseEvent(QMouseEvent* event) {
  for (int i = 0; i < count_; ++i)
    if (dotRect(i).adjusted(-spacing_ / 2, -4, spacing_ / 2, 4).contains(event->position().toPoint())) {
      emit pageRequested(i);
      return;
    }
}

void PageIndicator::keyPressEvent(QKeyEvent* event) {
  const int current = std::clamp(int(std::round(page_)), 0, std::max(0, count_ - 1));
  if (event->key() == Qt::Key_Right && current + 1 < count_)
    emit pageRequested(current + 1);
  else if (event->key() == Qt::Key_Left && current > 0)
    emit pageRequested(current - 1);
  else
    QWidget::keyPressEvent(event);
}

}  // namespace dorv::platform::ui
