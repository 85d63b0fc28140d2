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
#include <optional>

class QLabel;
class QStackedLayout;

namespace dorv::platform::device {
class Haptics;
}
namespace dorv::platform::ui {
class PageController;
class PageView;
class ScrollView;
class AnimatedOpacity;
}  // namespace dorv::platform::ui
namespace dorv::core {
class FrostedAppBar;
}

namespace dorv::routes {

class RoutePhotoPager;
class RouteDetailBody;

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

// One route of the pager: its document, live.
class RouteDetailPage : public platform::state::ConsumerWidget {
  Q_OBJECT
 public:
  enum class Shown { loading, body, gone, unavailable };
  explicit RouteDetailPage(RouteKey route, QWidget* parent = nullptr);
  ~RouteDetailPage() override;
  const QString& wallId() const { return wallId_; }
  const QString& routeId() const { return routeId_; }
  Shown shown() const { return shown_; }
  RouteDetailBody* body() const { return body_; }

 protected:
  void refresh(platform::state::WidgetRef& ref) override;

 private:
  void show(Shown what, QWidget* widget);
  QWidget* goneScreen();
  QWidget* unavailableScreen(bool blocked);

  QString wallId_, routeId_;
  Shown shown_ = Shown::loading;
  bool shownBlocked_ = false;
  QStackedLayout* stack_;
  QWidget* loader_;
  QWidget* other_ = nullptr;
  RouteDetailBody* body_ = nullptr;
};

// The sections of a shown route.
class RouteDetailBody : public platform::state::ConsumerWidget {
  Q_OBJECT
 public:
  RouteDetailBody(QString wallId, ClimbingRoute route, QWidget* parent = nullptr);
  ~RouteDetailBody() override;
  // A new value of the same route from its document.
  void setRoute(ClimbingRoute route);
  const ClimbingRoute& route() const { return route_; }

  int photoIndex() const { return photoIndex_; }
  void setPhotoIndex(int index);
  bool holdPeek() const { return holdPeek_; }
  bool titleVisible() const { return titleVisible_; }
  double mainPhotoHeight() const;
  bool twoColumns() const;
  platform::ui::ScrollView* scrollView() const { return scroll_; }
  RoutePhotoPager* photoPager() const { return pager_; }
  void openPhotoFullscreen(int index);
  platform::async::Task<void> saveMapPlace(double x, double y);

 protected:
  void refresh(platform::state::WidgetRef& ref) override;
  void resizeEvent(QResizeEvent*) override;

 private:
  class Sections;
  void buildSections();
  void rebuildPhotos();
  void rebuildTitle();
  void rebuildDescription();
  void rebuildMap();
  void applyActions();
  void updateChips();
  void setTitleVisible(bool visible);
  double windowWidth() const;

  QString wallId_;
  ClimbingRoute route_;
  int photoIndex_ = 0;
  bool holdPeek_ = false;
  bool titleVisible_ = false;
  // Of the last refresh.
  std::optional<QString> uid_;
  bool admin_ = false;
  bool favourite_ = false;
  bool wallKnown_ = false;
  std::optional<QString> wallName_, wallMapImage_;
  std::optional<walls::WallEntity> wall_;  // for the map viewer
  QString mapKey_;

  core::FrostedAppBar* bar_;
  QLabel* barTitle_;
  platform::ui::AnimatedOpacity* barTitleFade_;
  QWidget* menuSlot_;
  QWidget* qrButton_;
  QWidget* editButton_;
  platform::ui::ScrollView* scroll_;
  Sections* sections_;
  QWidget* photosSection_;
  QWidget* chips_;
  QWidget* photoArea_;
  RoutePhotoPager* pager_ = nullptr;
  QWidget* noPhoto_ = nullptr;
  QWidget* heart_ = nullptr;
  QWidget* titleSection_;
  QWidget* descriptionSection_;
  QWidget* mapSection_;
  platform::async::LifetimeGuard lifetime_;
};

}  // namespace dorv::routes
