// The sections of a route on the route page (RouteDetailPage): the photos with their holds, title,
// attempts, description, wall map, community statistics and comments, in one column or, from
// 1100 px, two.
#pragma once

#include "features/routes/domain/climbing_route.h"
#include "features/walls/domain/wall_entity.h"
#include "platform/async/lifetime_guard.h"
#include "platform/async/task.h"
#include "platform/state/consumer_widget.h"

#include <optional>

class QLabel;

namespace dorv::platform::ui {
class ScrollView;
class AnimatedOpacity;
}  // namespace dorv::platform::ui
namespace dorv::core {
class FrostedAppBar;
}

namespace dorv::routes {

class RoutePhotoPager;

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
