/*
 * Holds one page's search state, turns scroll notifications into showing the bar or asking for
 * more routes, and works out the columns and side inset for a window width. Changes of state go
 * out as one signal, while requests for more go out as a growing count. The field is held weakly
 * and may be absent, so each use of it is checked first.
 */
#include "features/walls/presentation/widgets/route_search_controller.h"

#include <QLineEdit>
#include <QSignalBlocker>
#include <QWidget>

#include <algorithm>
#include <cmath>

#include "core/widgets/adaptive.h"
#include "platform/async/frame_hooks.h"
#include "core/providers/device_providers.h"
#include "platform/device/haptics.h"
#include "platform/ui/scrollable.h"

namespace dorv::walls {

using platform::ui::ScrollNotification;

RouteSearchController::RouteSearchController(QObject* parent) : QObject(parent) {}

// Ends the token held by a waiting post-frame callback, which then does nothing instead of
// touching a destroyed controller.
RouteSearchController::~RouteSearchController() { lifetime_.end(); }

void RouteSearchController::attachField(QLineEdit* field) { field_ = field; }

void RouteSearchController::show() {
  if (visible_) return;
  visible_ = true;
  core::hapticsOf(qobject_cast<QWidget*>(parent()))->perform(platform::device::HapticCue::selectionClick);
  emit changed();
}

void RouteSearchController::showAndFocus() {
  show();
  platform::async::frameHooks().addPostFrameCallback([this, alive = lifetime_.token()] {
    // hide may run, or the field may be destroyed, before the frame is over, so both are checked
    // again here.
    if (alive && visible_ && field_) field_->setFocus(Qt::ShortcutFocusReason);
  });
}

void RouteSearchController::hide() {
  // setQuery also works while the bar is hidden, so a hidden bar with a leftover query still goes
  // on to be cleared.
  if (!visible_ && query_.isEmpty()) return;
  visible_ = false;
  query_.clear();
  if (field_) {
    // The field's own edit signal would set the query again while it is being cleared.
    const QSignalBlocker quiet(field_.data());
    field_->clear();
    field_->clearFocus();
  }
  emit changed();
}

void RouteSearchController::setQuery(const QString& text) {
  if (text == query_) return;
  query_ = text;
  emit changed();
}

void RouteSearchController::clear() {
  if (field_) {
    // With the field silenced, listeners hear of the clearing once, through setQuery below, and
    // not at all if the query was already empty.
    const QSignalBlocker quiet(field_.data());
    field_->clear();
  }
  setQuery(QString());
}

bool RouteSearchController::onScroll(const ScrollNotification& n) {
  if (n.depth != 0 || n.metrics.axis != Qt::Vertical) return false;
  // Both sums start again with each scroll, so short pulls from separate drags do not add up.
  if (n.kind == ScrollNotification::Kind::Start || n.kind == ScrollNotification::Kind::End) {
    topPull_ = 0;
    bottomPull_ = 0;
    return false;
  }
  watchBottomPull(n);
  if (visible_) return false;
  if (n.kind == ScrollNotification::Kind::Overscroll && n.overscroll < 0 && n.dragging) {
    // Overscroll is negative at the top: three steps of -20 add up to 60, which passes 56 and
    // shows the bar.
    topPull_ += -n.overscroll;
    if (topPull_ >= kShowPull) {
      topPull_ = 0;
      show();
    }
  } else if (n.kind == ScrollNotification::Kind::Update && n.dragging &&
             n.metrics.pixels <= n.metrics.minExtent - kShowPull) {
    // Here the position itself runs past the edge, so no sum is needed: with a minExtent of 0,
    // being at -56 or beyond is enough.
    show();
  }
  return false;
}

void RouteSearchController::watchBottomPull(const ScrollNotification& n) {
  const platform::ui::ScrollMetrics& m = n.metrics;
  if (n.kind == ScrollNotification::Kind::Update) {
    const double after = m.maxExtent - m.pixels;
    // Each extent asks once. With an extent of 2000, position 1750 leaves 250 and asks; further
    // updates stay quiet until the extent exceeds 2000.
    if (n.delta > 0 && after < kNearEnd && m.maxExtent > lastLoadExtent_) {
      lastLoadExtent_ = m.maxExtent;
      requestMore();
    }
    // A bouncing pull past the end: one request per drag.
    const double beyond = m.pixels - m.maxExtent;
    if (n.dragging && beyond >= kLoadMorePull && bottomPull_ == 0) {
      // A value other than 0 marks the request as made until the next Start or End resets it.
      bottomPull_ = beyond;
      requestMore();
    }
  } else if (n.kind == ScrollNotification::Kind::Overscroll && n.overscroll > 0 && n.dragging) {
    bottomPull_ += n.overscroll;
    if (bottomPull_ >= kLoadMorePull) {
      bottomPull_ = 0;
      requestMore();
    }
  }
}

void RouteSearchController::requestMore() {
  ++loadMoreTicks_;
  emit loadMoreTicksChanged(loadMoreTicks_);
}

namespace {

double sideWideFor(double w) { return core::contentSidePadding(w, 3000); }

}  // namespace

int wallColumns(double w) {
  const double r = w - 2 * sideWideFor(w);
  if (r <= 0) return 1;
  // With an inset of 16 on each side, a width of 888 leaves 856, and (856 + 16) / 436 is exactly
  // 2; 887 falls just short and gives 1.
  return std::max(1, int(std::floor((r + 16) / 436)));
}

// The column count depends on the wide inset alone, so choosing the inset by the count does not go
// round in a circle.
double wallSide(double w) { return wallColumns(w) < 2 ? core::contentSidePadding(w, 820) : sideWideFor(w); }

int wallColumns(const QWidget* context) {
  return wallColumns(context && context->window() ? context->window()->width() : 0);
}

double wallSide(const QWidget* context) {
  return wallSide(context && context->window() ? context->window()->width() : 0);
}

}  // namespace dorv::walls
