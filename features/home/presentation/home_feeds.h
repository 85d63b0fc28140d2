// The route cards of the home screen: the feed of the newest routes of all walls (three on the
// home screen, all of them page by page on "/home-latest") and the user's favourite routes, both
// made of the same card with its favourite heart and the mark of the user's record.
#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

#include "features/routes/domain/climbing_route.h"
#include "features/home/presentation/home_rules.h"
#include "platform/docdb/value.h"
#include "platform/state/consumer_widget.h"
#include "platform/state/stream_provider.h"

namespace dorv::platform::ui {
class LazyList;
}

namespace dorv::home {

class RouteFeedPager;

// What a route card shows, read tolerantly from a route document.
struct RouteFeedCardData {
  QString wallId;
  QString routeId;
  QString name;
  QString grade;
  QString creatorId;
  QString creatorName;
  QStringList coAuthorIds;
  QStringList coAuthorNames;
  std::optional<QString> thumbnailUrl;
  QStringList tags;
  bool noMatching = false;
  QList<routes::RoutePoint> points;
  bool favorite = false;
  std::optional<QDateTime> createdAt;  // only when the card tells how long ago the route was added

  // The wall id is the document's own, else `pathWallId`; the name and grade fall back to
  // `fallbackName` and "?".
  static RouteFeedCardData fromDoc(const QString& pathWallId, const QString& routeId, const platform::docdb::Map& data,
                                   const QString& fallbackName, bool withCreatedAt);
};

// " · " and how long ago the route was added, or its short date from 56 days on; empty without a time.
QString addedAgoSuffix(const QWidget* context, const std::optional<QDateTime>& createdAt, const QDateTime& now);

// The user's mark on a route: a check in the warning colour for a flash, in the accent for a
// send, "~" for tries, else an empty box of the same size.
class RouteFeedStatusBadge final : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kSize = 22;
  explicit RouteFeedStatusBadge(RouteFeedStatus status, QWidget* parent = nullptr);
  RouteFeedStatus status() const { return status_; }
  void setStatus(RouteFeedStatus status);
  QSize sizeHint() const override { return {kSize, kSize}; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  RouteFeedStatus status_;
};

class RouteFeedCard final : public platform::state::ConsumerWidget {
  Q_OBJECT
 public:
  explicit RouteFeedCard(RouteFeedCardData data, QWidget* parent = nullptr);
  const RouteFeedCardData& data() const { return data_; }
  RouteFeedStatusBadge* badge() const { return badge_; }

 protected:
  void refresh(platform::state::WidgetRef& ref) override;

 private:
  RouteFeedCardData data_;
  RouteFeedStatusBadge* badge_;
  QWidget* heart_;
  bool signedIn_ = false;
};

// The newest routes of all walls: with a limit, the first routes up to it and the show-all row;
// without, every page as the list scrolls to its end.
class InfiniteRoutesFeed final : public platform::state::ConsumerWidget {
  Q_OBJECT
 public:
  InfiniteRoutesFeed(std::optional<int> limit, bool withSuffix, QWidget* parent = nullptr);
  ~InfiniteRoutesFeed() override;
  RouteFeedPager* pager() const { return pager_.get(); }
  // The route ids of the cards shown, in order.
  QStringList shownRouteIds() const { return shownIds_; }

 protected:
  void refresh(platform::state::WidgetRef& ref) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void rebuild();
  QWidget* buildRow(int index);
  void failed(std::exception_ptr error);

  std::optional<int> limit_;
  bool withSuffix_;
  std::unique_ptr<RouteFeedPager> pager_;
  QList<RouteFeedCardData> shown_;
  QStringList shownIds_;
  QWidget* body_ = nullptr;
  platform::ui::LazyList* list_ = nullptr;
  int columns_ = 0;
  QString shownKey_;
  bool signedIn_ = false;
};

// One favourite document of the signed-in user ("routeFavorites/{uid}_{routeId}").
struct FavoriteRouteDoc {
  QString id;
  platform::docdb::Map data;
  bool operator==(const FavoriteRouteDoc&) const = default;
};
// The signed-in user's favourite documents, live, in the query's order; signed out: none.
extern const platform::state::StreamProvider<QList<FavoriteRouteDoc>> favoriteRouteDocsProvider;

// The signed-in user's favourite routes, newest first: up to the limit with its show-all row.
class FavoriteRoutesSection final : public platform::state::ConsumerWidget {
  Q_OBJECT
 public:
  FavoriteRoutesSection(std::optional<int> limit, bool withSuffix, QWidget* parent = nullptr);

 protected:
  void refresh(platform::state::WidgetRef& ref) override;

 private:
  std::optional<int> limit_;
  bool withSuffix_;
  QWidget* body_ = nullptr;
  QString shownKey_;
};

// One favourite route, read live from its route document.
class FavoriteRouteItem final : public platform::state::ConsumerWidget {
  Q_OBJECT
 public:
  FavoriteRouteItem(QString wallId, QString routeId, bool withSuffix, QWidget* parent = nullptr);

 protected:
  void refresh(platform::state::WidgetRef& ref) override;

 private:
  QString wallId_;
  QString routeId_;
  bool withSuffix_;
  QWidget* body_ = nullptr;
  QString shownKey_;
};

}  // namespace dorv::home
