/*
 * Turns a scroll position into a fractional page (position divided by page extent), builds the
 * pages around it, and snaps to a whole page after a fling or wheel turn. A page asked for before
 * there are both an extent and pages waits in pending_, and page() reports it until a resize or a
 * page count lets applyPending use it. PageController forwards calls and signals to whichever view
 * is attached. PageIndicator closes the loop: its pageRequested makes the controller animate the
 * view, and the resulting pageChanged comes back to setPage, which moves the highlight.
 */
#include "platform/ui/page_view.h"
#include "platform/ui/built_widgets.h"
#include "platform/ui/blur.h"
#include "platform/ui/animation_driver.h"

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
    // An animation already running at the release is left to reach its own target; a snap here
    // would replace it.
    if (!isAnimating()) snapToNearest();
  });
  connect(this, &Scrollable::positionChanged, this, &PageView::notifyPage);
}

// Every position change reports the fractional page, but the whole page is reported when its
// rounding changes: going from 0.4 to 0.6 emits currentPageChanged(1) once. current_ is stored
// before the signal, so a slot that moves the view again compares with the new value.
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
  // The range 0 to -1 is empty, so pages made by the old builder all go and layoutContent builds
  // them anew.
  discardBuiltOutside(built_, 0, -1);
  layoutContent();
}

void PageView::setPageCount(int count) {
  count_ = std::max(0, count);
  discardBuiltOutside(built_, 0, count_ - 1);
  // Must follow the new count_, since laidOut() is false while there are no pages; before
  // contentChanged, so that the waiting page is already in position.
  applyPending();
  contentChanged();
}

// Keeps the request until extent and pages both exist. That check also ensures count_ is at least
// 1, which keeps the clamp's bounds in order.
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
  // With no pages yet there is no upper bound, so the request is returned as it was asked for.
  if (pending_) return count_ > 0 ? std::clamp(*pending_, 0, count_ - 1) : *pending_;
  return laidOutExtent_ > 0 ? position() / laidOutExtent_ : 0.0;
}

int PageView::currentPage() const { return count_ == 0 ? 0 : std::clamp(int(std::round(page())), 0, count_ - 1); }

QWidget* PageView::pageWidget(int index) const {
  auto it = built_.find(index);
  return it == built_.end() ? nullptr : it->second;
}

double PageView::contentExtent() const { return count_ * viewportExtent(); }

// Builds from the page left of the position to the one right of it, plus keep_ on each side: at
// page 1.5 of 5 with keep_ 1, first is 0 and last is 3. With no pages last is -1 and the loop does
// not run.
void PageView::layoutContent() {
  const double p = page();
  const int first = std::max(0, int(std::floor(p)) - keep_);
  const int last = std::min(count_ - 1, int(std::ceil(p)) + keep_);
  discardBuiltOutside(built_, first, last);
  const int extent = int(viewportExtent());
  for (int i = first; i <= last; ++i) {
    // A reference into built_, so assigning w stores the page. An entry left null, for want of a
    // builder or a widget, is tried again at the next layout.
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

// A fling goes to the next whole page in its direction, however short the drag: from 1.2 a fast
// forward one ends at 2, a fast backward one at 1. Slower releases round to the nearest. The
// target may lie one past either end; animateToPage clamps it.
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
  // The tolerance keeps a view that is on a page, but for a rounding remainder, from starting an
  // animation.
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
    // Only the lower bound is applied, because the page count may still be unknown; applyPending
    // clamps the upper one. notifyPage then lets followers see the requested page at once, as
    // page() now returns it.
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
  // page() divides by the old extent, so it has to be read before this line. Position 600 at
  // extent 300 is page 2; at extent 400 it becomes 800. A request still lacking pages takes
  // neither branch below and keeps waiting.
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
  // Drops every connection from the former view, so it no longer drives this controller and
  // attaching the same view again does not double the signals. A null view just detaches.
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
  // from_ holds one value per dot, so a change under way cannot carry over to another count.
  from_.clear();
  if (change_) change_->stop();
  updateGeometry();
  update();
}

void PageIndicator::setPage(double page) {
  if (changeMs_ > 0 && page != page_ && count_ > 0) {
    // Each dot changes from how it is drawn now.
    std::vector<double> now(std::size_t(count_), 0.0);
    // Has to run before page_ and from_ change, as highlightOf reads both. A change that
    // interrupts another thus starts from the blended look, without a jump.
    for (int i = 0; i < count_; ++i) now[std::size_t(i)] = highlightOf(i);
    from_ = std::move(now);
    page_ = page;
    if (!change_) {
      change_ = new Animation(this);
      connect(change_, &Animation::valueChanged, this, qOverload<>(&QWidget::update));
      connect(change_, &Animation::finished, this, [this] {
        from_.clear();
        update();
      });
    }
    change_->start(0, 1, changeMs_, changeCurve_);
  } else {
    page_ = page;
  }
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
  update();
}

void PageIndicator::setActiveDotWidth(int width) {
  activeWidth_ = width;
  updateGeometry();
  update();
}

void PageIndicator::setChangeDuration(int ms, QEasingCurve curve) {
  changeMs_ = std::max(0, ms);
  changeCurve_ = curve;
}

void PageIndicator::setColourSwitches(bool switches) {
  colourSwitches_ = switches;
  update();
}

void PageIndicator::setDotShadow(QColor colour) {
  shadow_ = colour;
  update();
}

void PageIndicator::setBackdrop(QColor colour, int padX, int padY) {
  backdrop_ = colour;
  backdropX_ = std::max(0, padX);
  backdropY_ = std::max(0, padY);
  updateGeometry();
  update();
}

// The page count is read once, here; a later change of it needs a call to setCount.
void PageIndicator::attach(PageController* controller) {
  connect(controller, &PageController::pageChanged, this, &PageIndicator::setPage);
  connect(this, &PageIndicator::pageRequested, controller, [controller](int i) { controller->animateToPage(i); });
  if (controller->view()) setCount(controller->view()->pageCount());
  setPage(controller->page());
}

// Falls off linearly with distance: at page 1.25 dot 1 gets 0.75, dot 2 gets 0.25 and the others
// 0.
double PageIndicator::closeness(int index) const { return std::clamp(1.0 - std::abs(page_ - index), 0.0, 1.0); }

// Blends from the stored look to the target by the animation's value: going from page 0 to 2,
// half-way through, dots 0 and 2 are both at 0.5.
double PageIndicator::highlightOf(int index) const {
  const double target = closeness(index);
  if (!change_ || !change_->isRunning() || std::size_t(index) >= from_.size()) return target;
  const double t = change_->value();
  return from_[std::size_t(index)] + (target - from_[std::size_t(index)]) * t;
}

double PageIndicator::rowWidth() const {
  const int wide = activeWidth_ > 0 ? activeWidth_ : dot_;
  double total = std::max(0, count_ - 1) * spacing_;
  for (int i = 0; i < count_; ++i) total += dot_ + (wide - dot_) * highlightOf(i);
  return total;
}

// Counts one fully widened dot whatever the page, as the highlights of neighbouring dots add up to
// 1 between pages; the size so stays put while the pill moves. Three dots of 8, spacing 6 and
// active width 12 give a row of 24 + 4 + 12 = 40, and 48 by 16 with the padding of 4.
QSize PageIndicator::sizeHint() const {
  const int wide = activeWidth_ > 0 ? activeWidth_ : dot_;
  const int row = count_ * dot_ + (count_ > 0 ? wide - dot_ : 0) + std::max(0, count_ - 1) * spacing_;
  const int padX = backdrop_.isValid() ? std::max(4, backdropX_) : 4;
  const int padY = backdrop_.isValid() ? std::max(4, backdropY_) : 4;
  return {row + 2 * padX, dot_ + 2 * padY};
}

// The row is centred, and each dot starts after the current widths of those before it. In a width
// of 48 with that 40 wide row at page 0, dot 1 starts at 4 + 12 + 6 = 22.
QRectF PageIndicator::dotRectF(int index) const {
  const int wide = activeWidth_ > 0 ? activeWidth_ : dot_;
  double x = (width() - rowWidth()) / 2.0;
  for (int i = 0; i < index; ++i) x += dot_ + (wide - dot_) * highlightOf(i) + spacing_;
  return {x, (height() - dot_) / 2.0, dot_ + (wide - dot_) * highlightOf(index), double(dot_)};
}

QRect PageIndicator::dotRect(int index) const { return dotRectF(index).toAlignedRect(); }

void PageIndicator::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  if (backdrop_.isValid() && count_ > 0) {
    const double w = rowWidth() + 2 * backdropX_, h = dot_ + 2.0 * backdropY_;
    p.setBrush(backdrop_);
    p.drawRoundedRect(QRectF((width() - w) / 2.0, (height() - h) / 2.0, w, h), h / 2, h / 2);
  }
  for (int i = 0; i < count_; ++i) {
    const double on = highlightOf(i);
    QColor c;
    if (colourSwitches_) {
      c = on > 0.5 ? active_ : inactive_;
    } else {
      c.setRgbF(inactive_.redF() + (active_.redF() - inactive_.redF()) * on,
                inactive_.greenF() + (active_.greenF() - inactive_.greenF()) * on,
                inactive_.blueF() + (active_.blueF() - inactive_.blueF()) * on,
                inactive_.alphaF() + (active_.alphaF() - inactive_.alphaF()) * on);
    }
    const QRectF dot = dotRectF(i);
    if (shadow_.isValid()) paintShadow(p, dot, dot_ / 2.0, {shadow_, QPointF(0, 1), 4, 0});
    p.setBrush(c);
    p.drawRoundedRect(dot, dot_ / 2.0, dot_ / 2.0);
  }
  if (hasFocus()) paintFocusRing(p, QRectF(rect()).adjusted(1, 1, -1, -1), height() / 2.0, active_);
}

void PageIndicator::mouseReleaseEvent(QMouseEvent* event) {
  // Each dot's area grows by half the spacing sideways, so clicks in the gaps count too; where
  // areas overlap, the lower index wins.
  for (int i = 0; i < count_; ++i)
    if (dotRect(i).adjusted(-spacing_ / 2, -4, spacing_ / 2, 4).contains(event->position().toPoint())) {
      emit pageRequested(i);
      return;
    }
}

void PageIndicator::keyPressEvent(QKeyEvent* event) {
  // The inner max keeps the clamp valid with no dots. An arrow at either end of the row goes to
  // the base class like any other key.
  const int current = std::clamp(int(std::round(page_)), 0, std::max(0, count_ - 1));
  if (event->key() == Qt::Key_Right && current + 1 < count_)
    emit pageRequested(current + 1);
  else if (event->key() == Qt::Key_Left && current > 0)
    emit pageRequested(current - 1);
  else
    QWidget::keyPressEvent(event);
}

}  // namespace dorv::platform::ui
