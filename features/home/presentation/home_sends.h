// The two home sections built from climbers' records of routes: the latest sends of everybody and
// the signed-in climber's projects (tried, not yet sent), with the live route document that their
// tiles share and the small route thumbnail.
//
//   column->addWidget(new HomeLatestSends(5, false, [] { return titleRow(); }));
#pragma once

#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

#include "core/data/route_key.h"
#include "features/routes/domain/route_stat.h"
#include "platform/async/lifetime_guard.h"
#include "platform/docdb/value.h"
#include "platform/state/consumer_widget.h"
#include "platform/state/stream_provider.h"

namespace dorv::home {

// The live fields of a route document, none when it does not exist; shared by every tile of one
// route and disposed when none watches it.
extern const platform::state::StreamProvider<std::optional<platform::docdb::Map>>::family<core::RouteKey>
    routeDocProvider;
// The latest sends of everybody for (count, full mode): the newest records by send time, climbers
// hidden by the content shield left out, within the recency window at each answer.
extern const platform::state::StreamProvider<QList<routes::RouteStat>>::family<std::pair<int, bool>>
    latestSendsProvider;

// Whether a failure of a read is the backend's refusal.
bool isPermissionDenied(std::exception_ptr error);

// A route's 56 px thumbnail from its document (none: the terrain placeholder).
class RouteThumb final : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kSize = 56;
  static constexpr int kDecodeWidth = 360;
  explicit RouteThumb(const std::optional<platform::docdb::Map>& route, QWidget* parent = nullptr);
};

// A grade in the user's scale on a small pill.
class GradePill final : public QWidget {
  Q_OBJECT
 public:
  explicit GradePill(const QString& grade, QWidget* parent = nullptr);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QString grade_;
};

// The latest sends: a title (when given), a grid of send tiles up to `count`, and in the home form
// a more button once the list holds `count`. Shows nothing, title included, without sends.
class HomeLatestSends final : public platform::state::ConsumerWidget {
  Q_OBJECT
 public:
  HomeLatestSends(int count, bool full, std::function<QWidget*()> title = {}, QWidget* parent = nullptr);
  int shownTiles() const { return shown_; }

 protected:
  void refresh(platform::state::WidgetRef& ref) override;

 private:
  int count_;
  bool full_;
  std::function<QWidget*()> title_;
  QWidget* body_ = nullptr;
  QList<routes::RouteStat> sends_;
  bool built_ = false;
  int shown_ = 0;
};

// One send: the thumbnail, "Ada flashed Orange!" with the names bold, when, and the grade.
class SendTile final : public platform::state::ConsumerWidget {
  Q_OBJECT
 public:
  SendTile(routes::RouteStat stat, bool full, QWidget* parent = nullptr);
  bool showsNothing() const { return body_ == nullptr; }

 protected:
  void refresh(platform::state::WidgetRef& ref) override;

 private:
  routes::RouteStat stat_;
  bool full_;
  QWidget* body_ = nullptr;
  QString shownKey_;
};

// The signed-in climber's projects: three, or all once expanded; each can be removed with undo.
class HomeProjectsSection final : public platform::state::ConsumerWidget {
  Q_OBJECT
 public:
  static constexpr int kCollapsed = 3;
  explicit HomeProjectsSection(QWidget* parent = nullptr);
  ~HomeProjectsSection() override { lifetime_.end(); }
  // The projects among a climber's records at `now`.
  static QList<routes::RouteStat> projectsOf(const QList<routes::RouteStat>& stats, const QDateTime& now);
  QStringList shownRouteIds() const { return shownIds_; }

 protected:
  void refresh(platform::state::WidgetRef& ref) override;

 private:
  void remove(const routes::RouteStat& stat);
  QSet<QString> removed_;
  bool expanded_ = false;
  QWidget* body_ = nullptr;
  QStringList shownIds_;
  QString shownKey_;
  platform::async::LifetimeGuard lifetime_;
};

// One project: the thumbnail, the name over the tries, the grade and the remove button.
class ProjectTile final : public platform::state::ConsumerWidget {
  Q_OBJECT
 public:
  ProjectTile(routes::RouteStat stat, std::function<void()> onRemove, QWidget* parent = nullptr);

 protected:
  void refresh(platform::state::WidgetRef& ref) override;

 private:
  routes::RouteStat stat_;
  std::function<void()> onRemove_;
  QWidget* body_ = nullptr;
  QString shownKey_;
};

}  // namespace dorv::home
