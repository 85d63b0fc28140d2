/*
 * Plays the swipe hint around a page view. Each trigger (the frame after being shown, a changed
 * page count, the end of a scroll) goes through schedule(), which restarts a delay; play() then
 * checks the conditions again and moves the offset out and back with two chained timers. cancel()
 * ends a waiting or running hint: generation_ makes the callbacks of an older run do nothing, and
 * interrupted_ tells the release handler that the page was stopped between two positions. A run
 * uses up armed_, which is set again once the hint has nearly left the view.
 */
#include "core/widgets/page_peek_hint.h"

#include "platform/async/frame_hooks.h"
#include "platform/ui/page_view.h"
#include "platform/ui/scrollable.h"
#include "platform/ui/ui_settings.h"

#include <QEvent>
#include <QVBoxLayout>

#include <cmath>

namespace dorv::core {

namespace ui = platform::ui;
namespace async = platform::async;
using namespace std::chrono_literals;

PagePeekHint::PagePeekHint(ui::PageController* controller, ui::PageView* view, QWidget* parent)
    : QWidget(parent), controller_(controller), view_(view) {
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->addWidget(view_);
  pages_ = view_->pageCount();
  connect(controller_, &ui::PageController::userInteracted, this, [this] { cancel(); });
  connect(view_, &ui::Scrollable::userPressReleased, this, [this] {
    // Only a nudge that was cut short needs settling. Stopped at page 0.13, the view goes to
    // round(0.13) = 0 in 140 ms, unless another animation is running once the 30 ms are over.
    if (!interrupted_) return;
    interrupted_ = false;
    auto& s = async::defaultScheduler();
    step_ = async::ScopedTimer(s, s.after(30ms, [this] {
      if (!controller_ || controller_->isAnimating()) return;
      const double page = controller_->page();
      if (std::abs(page - std::round(page)) > 0.001)
        controller_->animateToPage(int(std::lround(page)), 140, QEasingCurve::OutCubic);
    }));
  });
  connect(view_, &ui::Scrollable::userDragEnded, this, [this](double) { interrupted_ = false; });
}

PagePeekHint::~PagePeekHint() {
  lifetime_.end();
  ++generation_;
}

void PagePeekHint::setPageCount(int count) {
  if (count == pages_) return;
  pages_ = count;
  // visibleShare() reads the geometry, which the layout may still change in this frame, so the
  // check waits until after it. The token covers a hint destroyed before the callback runs.
  async::frameHooks().addPostFrameCallback([this, alive = lifetime_.token()] {
    if (alive) schedule();
  });
}

ui::Scrollable* PagePeekHint::enclosing() const {
  for (QWidget* w = parentWidget(); w; w = w->parentWidget())
    if (auto* s = qobject_cast<ui::Scrollable*>(w)) return s;
  return nullptr;
}

void PagePeekHint::attachToScrollable() {
  ui::Scrollable* s = enclosing();
  if (s == scrollable_) return;
  // A hint moved under another parent must no longer react to its former scrollable.
  if (scrollable_) disconnect(scrollable_, nullptr, this, nullptr);
  scrollable_ = s;
  if (!scrollable_) return;
  connect(scrollable_, &ui::Scrollable::scrollNotification, this, [this](const ui::ScrollNotification& n) {
    if (n.depth != 0) return;
    if (n.kind == ui::ScrollNotification::Kind::Start) cancel();
    if (n.kind == ui::ScrollNotification::Kind::End) schedule();
    // Arming below 5 % but playing from 50 % keeps small scrolls around one edge from repeating
    // the hint.
    if (n.kind == ui::ScrollNotification::Kind::Update && !armed_ && !playing_ && visibleShare() < 0.05) armed_ = true;
  });
}

double PagePeekHint::visibleShare() const {
  if (width() <= 0 || height() <= 0 || !isVisible()) return 0;
  QRect area(mapTo(window(), QPoint(0, 0)), size());
  QRect visible = area.intersected(window()->rect());
  if (scrollable_) {
    const QRect viewport(scrollable_->mapTo(window(), QPoint(0, 0)), scrollable_->size());
    visible = visible.intersected(viewport);
  }
  // A 400 x 200 hint with 100 rows in view gives 400 * 100 / 80000 = 0.5, just enough for
  // canPlay().
  return double(visible.width()) * visible.height() / (double(width()) * height());
}

bool PagePeekHint::canPlay() const {
  if (!isVisible() || !armed_ || playing_ || pages_ <= 1 || !controller_) return false;
  if (ui::UiSettings::instance().reduceAnimations()) return false;
  if (scrollable_ && scrollable_->isScrolling()) return false;
  return visibleShare() >= 0.5;
}

void PagePeekHint::schedule() {
  timer_.cancel();
  // canPlay() and visibleShare() read scrollable_, so it is brought up to date first.
  attachToScrollable();
  if (!canPlay()) return;
  auto& s = async::defaultScheduler();
  timer_ = async::ScopedTimer(s, s.after(kDelay, [this] {
    timer_ = {};
    play();
  }));
}

void PagePeekHint::play() {
  if (!canPlay() || controller_->page() >= 0.02 || controller_->viewportExtent() <= 0) return;
  armed_ = false;
  playing_ = true;
  const quint64 generation = ++generation_;
  start_ = controller_->offset();
  // With an extent of 400 and a start of 0 the offset goes to 80; the way back begins at 280 + 60
  // = 340 ms and ends at 560 ms.
  controller_->animateTo(start_ + 0.2 * controller_->viewportExtent(), kOutMs, QEasingCurve::OutCubic);
  auto& s = async::defaultScheduler();
  step_ = async::ScopedTimer(s, s.after(std::chrono::milliseconds(kOutMs + kPauseMs), [this, generation] {
    if (!isVisible() || generation != generation_ || !controller_ || !controller_->isAttached()) return;
    controller_->animateTo(start_, kBackMs, QEasingCurve::InOutCubic);
    auto& s2 = async::defaultScheduler();
    step_ = async::ScopedTimer(s2, s2.after(std::chrono::milliseconds(kBackMs), [this, generation] {
      if (generation == generation_) playing_ = false;
    }));
  }));
}

void PagePeekHint::cancel() {
  timer_.cancel();
  ++generation_;
  if (playing_) {
    playing_ = false;
    interrupted_ = true;
    step_.cancel();
    if (controller_) controller_->stop();
  }
}

void PagePeekHint::showEvent(QShowEvent*) {
  async::frameHooks().addPostFrameCallback([this, alive = lifetime_.token()] {
    if (alive) schedule();
  });
}

void PagePeekHint::resizeEvent(QResizeEvent*) {}

bool PagePeekHint::eventFilter(QObject*, QEvent*) { return false; }

}  // namespace dorv::core
