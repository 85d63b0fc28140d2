/*
 * Turns overscroll at the top of a wrapped view into a pull distance and runs an action once that
 * is large enough at release. Scroll deltas pass through consume(), which changes pull_; the end
 * of a scroll calls release(), which starts refresh() or animates pull_ back to zero, and the
 * action's completion leads to finish(). The indicator paints from pull_ and refreshing_, and
 * resizeEvent() doubles as the layout step, called after each change of pull_.
 */
#include "platform/ui/pull_to_refresh.h"

#include "platform/ui/animation_driver.h"
#include "platform/ui/scrollable.h"

#include <QPainter>

#include <cmath>

namespace dorv::platform::ui {

class RefreshIndicator final : public QWidget {
 public:
  explicit RefreshIndicator(PullToRefresh* owner) : QWidget(owner), owner_(owner) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setObjectName("refreshIndicator");
    resize(40, 40);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double armed = std::min(1.0, owner_->pull_ / PullToRefresh::kThreshold);
    p.setPen(QPen(QColor(0, 0, 0, 40), 1));
    p.setBrush(owner_->background_);
    p.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
    QColor c = owner_->colour_;
    c.setAlphaF(owner_->refreshing_ ? 1.0 : 0.4 + 0.6 * armed);
    p.setPen(QPen(c, owner_->stroke_, Qt::SolidLine, Qt::RoundCap));
    const QRectF arc = QRectF(rect()).adjusted(11, 11, -11, -11);
    const double spin = owner_->spin_->value();
    // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three o'clock; the
    // minus signs and the added 90 degrees make the arc run clockwise from the top. A pull of 40
    // gives armed 0.5, so start is 135 degrees and span 150.
    const int start = int((owner_->refreshing_ ? spin * 360.0 : armed * 270.0) * 16);
    const int span = int((owner_->refreshing_ ? 270.0 : std::max(10.0, armed * 300.0)) * 16);
    p.drawArc(arc, -start + 90 * 16, -span);
  }

 private:
  PullToRefresh* owner_;
};

PullToRefresh::PullToRefresh(QWidget* parent)
    : QWidget(parent), settle_(new Animation(this)), spin_(new Animation(this)) {
  indicator_ = new RefreshIndicator(this);
  indicator_->hide();
  connect(settle_, &Animation::valueChanged, this, [this](double v) {
    pull_ = v;
    resizeEvent(nullptr);
  });
  // The move to the spinning position also ends here, hence the test of refreshing_ before hiding.
  connect(settle_, &Animation::finished, this, [this] {
    if (!refreshing_ && pull_ <= 0) indicator_->hide();
  });
  connect(spin_, &Animation::valueChanged, indicator_, qOverload<>(&QWidget::update));
  connect(spin_, &Animation::finished, this, [this] {
    if (refreshing_ && AnimationDriver::instance().animationsEnabled())
      spin_->start(0.0, 1.0, 1000, QEasingCurve::Linear);
  });
}

void PullToRefresh::setScrollable(Scrollable* view) {
  delete view_;
  view_ = view;
  if (!view_) return;
  view_->setParent(this);
  view_->setDeltaConsumer([this](double delta) { return consume(delta); });
  connect(view_, &Scrollable::scrollNotification, this, [this](const ScrollNotification& n) {
    if (n.depth == 0 && n.kind == ScrollNotification::Kind::End) release();
  });
  view_->show();
  // The view was parented after the indicator was made and would otherwise cover it.
  indicator_->raise();
  resizeEvent(nullptr);
}

void PullToRefresh::setEdgeOffset(int pixels) {
  edgeOffset_ = pixels;
  resizeEvent(nullptr);
}

void PullToRefresh::setColours(QColor indicator, QColor background) {
  colour_ = indicator;
  background_ = background;
  update();
}

double PullToRefresh::consume(double delta) {
  if (refreshing_) return delta;
  // The factor falls from 0.5 with no pull to 0.1 at kMaxPull: a delta of -20 adds 10 at first but
  // 6 at a pull of 70. The delta counts as used up even at the limit.
  if (delta < 0 && view_->position() <= 0) {
    // Resistance grows as the indicator comes down.
    const double resistance = 0.5 * (1.0 - std::min(pull_, kMaxPull) / (kMaxPull * 1.25));
    settle_->stop();
    pull_ = std::min(kMaxPull, pull_ - delta * resistance);
    indicator_->show();
    resizeEvent(nullptr);
    return 0.0;
  }
  // Scrolling back undoes the pull before the view moves: with a pull of 10, a delta of 30 returns
  // 20.
  if (delta > 0 && pull_ > 0) {
    settle_->stop();
    const double used = std::min(pull_, delta);
    pull_ -= used;
    resizeEvent(nullptr);
    return delta - used;
  }
  return delta;
}

void PullToRefresh::release() {
  if (refreshing_ || pull_ <= 0) return;
  if (pull_ >= kThreshold)
    refresh();
  else
    settle_->start(pull_, 0.0, 200, QEasingCurve::OutCubic);
}

void PullToRefresh::refresh() {
  if (refreshing_) return;
  // Set before the signal and the action, so that a call to refresh() from either returns at once.
  refreshing_ = true;
  indicator_->show();
  settle_->start(pull_, kThreshold * 0.75, 150, QEasingCurve::OutCubic);
  spin_->start(0.0, 1.0, 1000, QEasingCurve::Linear);
  emit refreshStarted();
  CompletionPtr done = action_ ? action_() : nullptr;
  if (!done) return finish();
  // The completion may answer after this widget is gone; the destructor ends the guard, and the
  // token then keeps finish() from running.
  done->then([this, alive = lifetime_.token()](const std::optional<QVariant>&) {
    if (alive) finish();
  });
}

void PullToRefresh::finish() {
  if (!refreshing_) return;
  refreshing_ = false;
  spin_->stop();
  settle_->start(pull_, 0.0, 200, QEasingCurve::InCubic);
  emit refreshFinished();
}

void PullToRefresh::resizeEvent(QResizeEvent*) {
  if (view_) view_->setGeometry(rect());
  const double y = edgeOffset_ - indicator_->height() + pull_ * 1.0;
  indicator_->move((width() - indicator_->width()) / 2, int(y));
  indicator_->update();
}

void PullToRefresh::paintEvent(QPaintEvent*) {}

}  // namespace dorv::platform::ui
