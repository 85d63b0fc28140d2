/*
 * Shows the opened route alone or, when the published order applies, inside a horizontal pager of
 * RouteDetailPage widgets. The pager's own dragging is off: an event filter on the application
 * feeds pointer events to RouteSwipeGesture, which moves the view through the Pager adapter. Once
 * the gesture claims a press, the pressed widget gets a release far outside itself and further
 * moves are withheld from the widgets. The order is read once, on the first refresh() with a
 * container, and build() runs that one time.
 */
#include "features/routes/presentation/screens/route_detail_screen.h"

#include "core/providers/device_providers.h"
#include "core/theme/app_colors.h"
#include "core/theme/theme_change.h"
#include "features/routes/presentation/providers/route_providers.h"
#include "features/routes/presentation/screens/route_detail_page.h"
#include "platform/device/haptics.h"
#include "platform/ui/page_view.h"
#include "platform/ui/scroll_view.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTouchEvent>
#include <QVBoxLayout>

namespace dorv::routes {

// ---------------------------------------------------------------------------------------------
// The pager the gesture drives.

class RouteDetailScreen::Pager final : public SwipePager {
 public:
  Pager(RouteDetailScreen& screen) : screen_(screen) {}
  // The other methods use view_ and controller_ unchecked, so this has to hold before they are
  // called.
  bool ready() const override { return screen_.view_ && screen_.controller_ && screen_.controller_->isAttached(); }
  double offset() const override { return screen_.view_->position(); }
  double minExtent() const override { return 0; }
  double maxExtent() const override { return screen_.view_->maxPosition(); }
  double pageWidth() const override { return screen_.view_->viewportExtent(); }
  int pageCount() const override { return screen_.view_->pageCount(); }
  void jumpTo(double offset) override { screen_.controller_->jumpTo(offset); }
  void animateToPage(int index) override {
    // Before layout the width can be 0, and every page would then map to offset 0. At a width of
    // 400, page 2 settles at 800.
    const double w = pageWidth();
    if (!(w > 0)) return;
    screen_.controller_->animateTo(index * w, kSettleMs, QEasingCurve::OutCubic);
  }
  void selectionClick() override { core::hapticsOf(&screen_)->perform(platform::device::HapticCue::selectionClick); }

 private:
  RouteDetailScreen& screen_;
};

RouteDetailScreen::RouteDetailScreen(RouteKey route, QWidget* parent)
    : ConsumerWidget(parent), wallId_(std::move(route.wallId)), routeId_(std::move(route.routeId)) {
  setObjectName(QStringLiteral("routeDetailScreen"));
  setAutoFillBackground(true);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  core::onThemeChange(this, [this] {
    QPalette pal = palette();
    pal.setColor(QPalette::Window, core::AppColorsX::col(this).background);
    setPalette(pal);
  });
}

// The filter comes off before the members are destroyed, so no event meets a gesture that is
// already gone. Removing it is harmless if build() never installed it.
RouteDetailScreen::~RouteDetailScreen() { qApp->removeEventFilter(this); }

void RouteDetailScreen::refresh(platform::state::WidgetRef& ref) {
  // built_ stays false without a container, so a later refresh can still build.
  if (built_ || !ref.container()) return;
  built_ = true;
  // Read once: a later list's order does not change an open page.
  order_ = routeSwipeOrder(ref.read(routeOrderProvider), wallId_, routeId_);
  build();
}

void RouteDetailScreen::build() {
  // In this branch view_ and gesture_ stay unset and no event filter is installed.
  if (!order_.hasPager()) {
    layout()->addWidget(new RouteDetailPage({wallId_, routeId_}));
    return;
  }
  view_ = new platform::ui::PageView(Qt::Horizontal);
  view_->setObjectName(QStringLiteral("routePager"));
  // Only the gesture below moves the pager; its own dragging would fight the page's scrolling.
  view_->setUserScrollable(false);
  view_->setKeepNeighbours(1);
  view_->setBuilder([this](int i) -> QWidget* {
    // Wall and route come from the same index; routeSwipeOrder() gives both lists equal length.
    return new RouteDetailPage({order_.wallIds.value(i), order_.ids.value(i)});
  });
  view_->setPageCount(int(order_.ids.size()));
  controller_ = new platform::ui::PageController(this);
  controller_->attach(view_);
  layout()->addWidget(view_);
  // The index is valid here, because routeSwipeOrder() fills the ids only after finding the opened
  // route among them.
  view_->jumpToPage(order_.index);
  // The gesture is built on the adapter, so the adapter has to exist first.
  pagerAdapter_ = std::make_unique<Pager>(*this);
  gesture_ = std::make_unique<RouteSwipeGesture>(*pagerAdapter_);
  connect(view_, &platform::ui::Scrollable::scrollNotification, this,
          [this](const platform::ui::ScrollNotification& n) {
            if (n.kind == platform::ui::ScrollNotification::Kind::Start)
              gesture_->onInnerScrollStart(n.depth, n.metrics.axis == Qt::Horizontal);
          });
  // On the application the filter sees events before the widgets inside the pages can consume
  // them. It goes in last, when view, controller and gesture are ready.
  qApp->installEventFilter(this);
}

QString RouteDetailScreen::currentRouteId() const {
  if (!order_.hasPager() || !view_) return routeId_;
  return order_.ids.value(view_->currentPage());
}

QString RouteDetailScreen::currentWallId() const {
  if (!order_.hasPager() || !view_) return wallId_;
  return order_.wallIds.value(view_->currentPage());
}

bool RouteDetailScreen::eventFilter(QObject* watched, QEvent* event) {
  // The artificial release sent from handlePointer() passes through this filter too; without the
  // flag it would be taken for the user's own release.
  if (gesture_ && !sendingCancel_) {
    switch (event->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseMove:
      case QEvent::MouseButtonRelease:
      case QEvent::TouchBegin:
      case QEvent::TouchUpdate:
      case QEvent::TouchCancel:
        if (handlePointer(watched, event)) return true;
        break;
      default:
        break;
    }
  }
  return ConsumerWidget::eventFilter(watched, event);
}

// The raw pointer listener around the pager: every press, move and release inside this page, once
// each (a mouse event that climbs from child to parent is seen at every step).
bool RouteDetailScreen::handlePointer(QObject* watched, QEvent* event) {
  auto* widget = qobject_cast<QWidget*>(watched);
  // The filter sees the whole application's events, so those for widgets outside the pager are
  // passed on untouched.
  if (!widget || !view_ || (widget != view_ && !view_->isAncestorOf(widget))) return false;
  if (event->type() == QEvent::TouchBegin || event->type() == QEvent::TouchUpdate) {
    // A second finger on the page freezes the swipe; mouse events stand in for the first one.
    const auto* touch = static_cast<QTouchEvent*>(event);
    if (touch->points().size() > 1 && gesture_->tracking())
      gesture_->onDown({1, touch->points().at(1).globalPosition(), double(touch->timestamp())});
    return false;
  }
  if (event->type() == QEvent::TouchCancel) return false;
  auto* mouse = static_cast<QMouseEvent*>(event);
  const qint64 stamp = qint64(mouse->timestamp());
  // Type, timestamp and global position together identify an event already handled at a child.
  const bool repeated = event->type() == lastType_ && stamp == lastStamp_ && mouse->globalPosition() == lastGlobal_;
  lastType_ = event->type();
  lastStamp_ = stamp;
  lastGlobal_ = mouse->globalPosition();
  // A repeat is not fed to the gesture again. During a claimed swipe a repeated move or release is
  // still withheld, but a press is let through.
  if (repeated) return gesture_->claimed() && event->type() != QEvent::MouseButtonPress;
  const PointerSample sample{0, mouse->globalPosition(), double(stamp)};
  switch (event->type()) {
    case QEvent::MouseButtonPress:
      if (mouse->button() != Qt::LeftButton) {
        // The button value serves as pointer id: 2 for right and 4 for middle, distinct from 0 for
        // the left button and 1 for a second finger.
        gesture_->onDown({int(mouse->button()), sample.position, sample.timeMs});  // another pointer
        return false;
      }
      // Repeats have returned above, so this is the first widget to see the press, the innermost
      // one.
      pressTarget_ = widget;
      gesture_->onDown(sample);
      return false;
    case QEvent::MouseMove: {
      if (!(mouse->buttons() & Qt::LeftButton)) return false;
      // Comparing before and after finds the one move that claims the gesture, so the release is
      // sent once per swipe.
      const bool before = gesture_->claimed();
      gesture_->onMove(sample);
      if (!before && gesture_->claimed() && pressTarget_) {
        // The press became a route swipe: what was pressed must not see a click.
        QMouseEvent cancel(QEvent::MouseButtonRelease, QPointF(-100000, -100000), QPointF(-100000, -100000),
                           Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        sendingCancel_ = true;
        QApplication::sendEvent(pressTarget_, &cancel);
        sendingCancel_ = false;
      }
      return gesture_->claimed();
    }
    case QEvent::MouseButtonRelease: {
      if (mouse->button() != Qt::LeftButton) return false;
      // Read before onUp() ends the gesture, so the result reflects the swipe as it was at
      // release.
      const bool claimed = gesture_->claimed();
      gesture_->onUp(sample, false);
      pressTarget_ = nullptr;
      return claimed;
    }
    default:
      return false;
  }
}

}  // namespace dorv::routes
