// The route list of a wall page: a live, limited query of the wall's routes, narrowed by tag and
// rule chips, the climber's own progress and the search, sorted, and shown as rows of route cards
// with the sort and filter controls above them. The page's scrolling view shows the list's items
// below its own; the list says when they change.
#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

#include "features/routes/domain/climbing_route.h"
#include "features/walls/domain/wall_entity.h"
#include "features/walls/domain/route_list_pipeline.h"
#include "platform/async/lifetime_guard.h"

class QWidget;

namespace dorv::platform::state {
class WidgetRef;
}

namespace dorv::walls {

class RouteSearchController;

// One tap moves a chip from neutral to included, to excluded, and back.
enum class ChipState { neutral, included, excluded };

class WallRouteList final : public QObject {
  Q_OBJECT
 public:
  // What the list shows, top to bottom.
  enum class ItemKind { loading, controls, chips, pending, row, loadMore, empty };
  struct Item {
    ItemKind kind;
    int row = 0;  // for rows
  };
  static constexpr int kLoadingCards = 3;
  static constexpr int kRevealMs = 220;
  static constexpr int kRevealRise = 16;

  // `host` is the page: the list reads providers through it and lays out by its width.
  WallRouteList(QWidget* host, QString wallId, WallEntity wall, std::optional<QString> sectorId,
                std::optional<QString> startTag, RouteSearchController* controller);
  ~WallRouteList() override;

  void setWall(WallEntity wall);
  const QList<Item>& items() const { return items_; }
  // The widget of one item, built when it scrolls into view.
  QWidget* buildItem(int index);
  // The width changed: the rows are laid out again when the columns change.
  void relayout();

  SortMode sortMode() const { return sortMode_; }
  const QSet<FilterMode>& filterModes() const { return filterModes_; }
  int pageLimit() const { return pageLimit_; }
  int queryLimit() const;
  bool hasMore() const { return hasMore_; }
  int columns() const { return columns_; }
  int rowCount() const { return rowCount_; }
  int revealFromRow() const { return revealFromRow_; }
  // The shown routes' ids in display order.
  QStringList shownRouteIds() const;
  bool showsControls() const { return showControls_; }
  QStringList chipTagsShown() const { return tags_; }
  QStringList chipRulesShown() const { return rules_; }
  ChipState tagState(const QString& tag) const;
  ChipState ruleState(const QString& rule) const;

  // The same steps the controls take.
  void setSortMode(SortMode mode);
  void setFilterModes(QSet<FilterMode> modes);
  void tapTag(const QString& tag);
  void tapRule(const QString& rule);
  void requestMore();

 signals:
  // The items (their number or content) changed; the page rebuilds them.
  void itemsChanged();

 private:
  void refresh(platform::state::WidgetRef& ref);
  void rebuildItems();
  void publishOrderAfterFrame();
  QWidget* buildControls();
  QWidget* buildChips();
  QWidget* buildRow(int row);
  QWidget* buildLoadMore();
  QWidget* buildEmpty();
  QWidget* inset(QWidget* child);
  void showSortSheet();
  void showFilterSheet();
  void deleteRoute(const QString& routeId);

  QPointer<QWidget> host_;
  QString wallId_;
  WallEntity wall_;
  std::optional<QString> sectorId_;
  RouteSearchController* controller_;
  std::unique_ptr<platform::state::WidgetRef> ref_;

  SortMode sortMode_ = SortMode::newest;
  QSet<FilterMode> filterModes_;
  RouteChipFilter chips_;
  int pageLimit_ = kRoutePageSize;
  bool hasMore_ = false;
  int rowCount_ = 0;
  int revealFromRow_ = 1 << 30;
  int columns_ = 1;
  bool adminMode_ = false;

  bool haveRoutes_ = false;
  QList<routes::ClimbingRoute> docs_;
  QList<routes::ClimbingRoute> shown_;
  QStringList tags_;
  QStringList rules_;
  bool showControls_ = false;
  bool searching_ = false;
  QList<Item> items_;
  QStringList publishedIds_;
  bool orderPending_ = false;
  platform::async::LifetimeGuard lifetime_;
};

}  // namespace dorv::walls
