// The route page ("/walls/:wallId/route/:routeId"): one route's photos with their holds, grade,
// name, authors, wall, rules and tags, the attempts panel, the description, its place on the wall
// map, the community statistics, the comments and the shareable picture. Opened from a list, it
// swipes sideways to the neighbouring routes of that list with a gesture of its own that shares
// the surface with the page's vertical scrolling and the photo pager inside it.
//
// Three layers: RouteDetailScreen (the swipe order and the pager), RouteDetailPage (one route's
// live document: loader, body, gone or unavailable), RouteDetailBody (the sections of a shown
// route, in one column or, from 1100 px, two).
#pragma once

#include "features/routes/domain/climbing_route.h"
#include "features/routes/domain/route_key.h"
#include "features/walls/domain/wall_entity.h"
#include "features/routes/presentation/screens/route_detail_layout.h"
#include "features/routes/presentation/screens/route_swipe_gesture.h"
#include "platform/async/lifetime_guard.h"
#include "platform/async/stream.h"
#include "platform/async/task.h"
#include "platform/docdb/client/snapshots.h"
#include "platform/state/consumer_widget.h"

#include <QEvent>
#include <QPointer>

#include <memory>

namespace dorv::platform::device {
class Haptics;
}
namespace dorv::platform::ui {
class PageController;
class PageView;
}  // namespace dorv::platform::ui

namespace dorv::routes {

class RouteDetailScreen : public platform::state::ConsumerWidget {
  Q_OBJECT
 public:
  static constexpr int kSettleMs = 150;

  explicit RouteDetailScreen(RouteKey route, QWidget* parent = nullptr);
  ~RouteDetailScreen() override;

  const RouteSwipeOrder& order() const { return order_; }
  bool hasPager() const { return order_.hasPager(); }
  platform::ui::PageView* pager() const { return view_; }
  // The route shown now (the pager's nearest page, or the opened one).
  QString currentRouteId() const;
  QString currentWallId() const;
  const RouteSwipeGesture* gesture() const { return gesture_.get(); }

 protected:
  void refresh(platform::state::WidgetRef& ref) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  class Pager;
  void build();
  bool handlePointer(QObject* watched, QEvent* event);

  QString wallId_, routeId_;
  bool built_ = false;
  RouteSwipeOrder order_;
  platform::ui::PageController* controller_ = nullptr;
  platform::ui::PageView* view_ = nullptr;
  std::unique_ptr<Pager> pagerAdapter_;
  std::unique_ptr<RouteSwipeGesture> gesture_;
  QPointer<QWidget> pressTarget_;
  QEvent::Type lastType_ = QEvent::None;
  qint64 lastStamp_ = -1;
  QPointF lastGlobal_;
  bool sendingCancel_ = false;
};

}  // namespace dorv::routes
