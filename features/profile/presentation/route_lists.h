// The profile's two route lists, each one scrolling list that starts with a search field and a
// sort menu (and, for sends, the flash-only chip): routes a climber made and routes they sent.
// The caller hands in what it holds and builds each row; the list decides which rows show and in
// which order. The search, the sort and the chip survive new data and start afresh with a new list.
//
//   auto* list = new FilteredSentList(sends, [](const RouteStat& s, const QList<RouteStat>& shown) {
//     return new SentRouteListItem(s, shown);
//   });
//   list->setSends(newer);   // keeps what the user searched and picked
#pragma once

#include <QList>
#include <QMargins>
#include <QString>
#include <QWidget>

#include <functional>

#include "features/profile/domain/route_list_filter.h"
#include "features/routes/domain/route_stat.h"
#include "platform/docdb/value.h"

class QAbstractButton;

namespace dorv::platform::ui {
class LazyList;
}
namespace dorv::core {
class ListSortBar;
}

namespace dorv::profile {

// What shows when nothing passes the search: "Nothing found. Try a shorter word."
class NothingFound final : public QWidget {
  Q_OBJECT
 public:
  explicit NothingFound(QWidget* parent = nullptr);
};

// The shared body: the bar as the first item of a lazy list, a 12 px gap, then the rows.
class FilteredRouteList : public QWidget {
  Q_OBJECT
 public:
  RouteListSort sort() const { return sort_; }
  QString query() const { return query_; }
  platform::ui::LazyList* list() const { return list_; }
  core::ListSortBar* sortBar() const;
  // The number of rows shown (0 while "nothing found" stands alone).
  virtual int shownCount() const = 0;

 protected:
  FilteredRouteList(bool withAttempts, QMargins insets, QWidget* parent);
  // Called before the rows are built again.
  virtual void recompute() = 0;
  virtual QWidget* buildRow(int index) = 0;
  virtual QList<QWidget*> extras() { return {}; }
  void reshow();

  RouteListSort sort_ = RouteListSort::newest;
  QString query_;

 private:
  QWidget* buildBar();
  bool withAttempts_;
  QMargins insets_;
  platform::ui::LazyList* list_;
};

class FilteredCreatedList final : public FilteredRouteList {
  Q_OBJECT
 public:
  // Each route is its document's data with "id" (and, for the row, "wallId").
  using ItemBuilder =
      std::function<QWidget*(const platform::docdb::Map& route, const QList<platform::docdb::Map>& shown)>;
  FilteredCreatedList(QList<platform::docdb::Map> routes, ItemBuilder itemBuilder, QMargins insets = {0, 0, 0, 100},
                      QWidget* parent = nullptr);
  void setRoutes(QList<platform::docdb::Map> routes);
  const QList<platform::docdb::Map>& shown() const { return shown_; }
  int shownCount() const override { return int(shown_.size()); }

 private:
  void recompute() override;
  QWidget* buildRow(int index) override;
  QList<platform::docdb::Map> routes_, shown_;
  ItemBuilder itemBuilder_;
};

class FilteredSentList final : public FilteredRouteList {
  Q_OBJECT
 public:
  using ItemBuilder = std::function<QWidget*(const routes::RouteStat& send, const QList<routes::RouteStat>& shown)>;
  // `stats`: the sends newest first.
  FilteredSentList(QList<routes::RouteStat> stats, ItemBuilder itemBuilder, QMargins insets = {0, 0, 0, 100},
                   QWidget* parent = nullptr);
  void setSends(QList<routes::RouteStat> stats);
  const QList<routes::RouteStat>& shown() const { return shown_; }
  int shownCount() const override { return int(shown_.size()); }
  bool flashOnly() const { return flashOnly_; }

 private:
  void recompute() override;
  QWidget* buildRow(int index) override;
  QList<QWidget*> extras() override;
  QList<routes::RouteStat> stats_, shown_;
  ItemBuilder itemBuilder_;
  bool flashOnly_ = false;
};

}  // namespace dorv::profile
