// The page of one wall: a tall photo header (the wall's own photos topped up with photos of its
// place, swiped with the mouse, opened full screen) with the back, pin, topo and information
// actions, then the search bar, the routes header and the wall's route list. A sector of the wall
// named by the address gets the same page narrowed to it.
#pragma once

#include <QString>

#include <optional>

#include "features/walls/domain/wall_entity.h"
#include "features/walls/presentation/screens/wall_hero_content.h"
#include "platform/async/lifetime_guard.h"
#include "platform/state/consumer_widget.h"

class QPushButton;
class QStackedLayout;

namespace dorv::platform::ui {
class CollapsingHeader;
class LazyList;
}  // namespace dorv::platform::ui

namespace dorv::walls {

class RouteSearchController;
class WallRouteList;

class WallDetailScreen final : public platform::state::ConsumerWidget {
  Q_OBJECT
 public:
  static constexpr int kExpandedHeader = 280;
  static constexpr int kCollapsedHeader = 56;
  static constexpr int kBottomSpace = 100;

  WallDetailScreen(QString wallId, std::optional<QString> tag, std::optional<QString> sector,
                   QWidget* parent = nullptr);
  ~WallDetailScreen() override;

  RouteSearchController* searchController() const { return controller_; }
  WallRouteList* routeList() const { return list_; }
  WallHeroContent* hero() const { return hero_; }
  platform::ui::LazyList* scrollView() const { return scroll_; }
  // "loading", "error", "missing" or "wall".
  QString state() const { return state_; }

 protected:
  void refresh(platform::state::WidgetRef& ref) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void build(const WallEntity& wall, const WallSector* sector);
  void showPlainPage(const QString& state, QWidget* body);
  void syncItems();
  QWidget* buildItem(int index);
  QWidget* buildTop();
  QWidget* buildCompetitionPill(int side);
  void placeChrome();
  void togglePin();
  void openInfo();
  void backToArea();
  void onFindRequested();

  QString wallId_;
  std::optional<QString> tag_;
  std::optional<QString> sectorQuery_;
  std::optional<WallSector> sector_;
  WallEntity wall_;
  RouteSearchController* controller_;
  QStackedLayout* stack_;
  QString state_;
  QWidget* plain_ = nullptr;
  platform::ui::CollapsingHeader* page_ = nullptr;
  QWidget* headerStack_ = nullptr;
  WallHeroContent* hero_ = nullptr;
  QPushButton* back_ = nullptr;
  QPushButton* pin_ = nullptr;
  QPushButton* topo_ = nullptr;
  QPushButton* info_ = nullptr;
  platform::ui::LazyList* scroll_ = nullptr;
  WallRouteList* list_ = nullptr;
  bool pinned_ = false;
  bool signedIn_ = false;
  platform::async::LifetimeGuard lifetime_;
};

}  // namespace dorv::walls