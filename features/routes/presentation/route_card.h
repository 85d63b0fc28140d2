// The card of one route in a list, built from plain route fields, and the cards of the wall's
// routes that are still uploading.
//
// For now a plain card stands here: the route's name, grade and tags, opening the route on a tap;
// the full card (thumbnail with its holds, authors, badges, heart and menu) replaces it.
#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

class QVBoxLayout;

#include <optional>

#include "features/routes/domain/climbing_route.h"
#include "platform/state/consumer_widget.h"

namespace dorv::routes {

struct RouteCardInput {
  QString wallId;
  QString routeId;
  QString name;
  QString grade;
  QString creatorId;
  QString creatorName;
  QStringList coAuthorIds;
  QStringList coAuthorNames;
  QStringList tags;
  bool noMatching = false;
  bool allFeet = false;
  bool campus = false;
  QList<RoutePoint> points;  // of the first photo
  std::optional<QString> imageUrl;
  bool hidden = false;
  std::optional<QDateTime> gradeSetAt;

  // The card's fields of a route: the points of its first photo and its first photo's URL.
  static RouteCardInput of(const ClimbingRoute& route);
};

class RouteCard final : public QWidget {
  Q_OBJECT
 public:
  explicit RouteCard(RouteCardInput input, QWidget* parent = nullptr);
  const RouteCardInput& input() const { return input_; }
  // Pushes the route's page.
  void open();

 private:
  RouteCardInput input_;
};

// One row per background upload of a route of the wall that is not done yet; nothing without one.
class PendingRouteCards final : public platform::state::ConsumerWidget {
  Q_OBJECT
 public:
  explicit PendingRouteCards(QString wallId, QWidget* parent = nullptr);
  int shownJobs() const { return shown_; }

 protected:
  void refresh(platform::state::WidgetRef& ref) override;

 private:
  QString wallId_;
  QVBoxLayout* rows_;
  int shown_ = 0;
};

}  // namespace dorv::routes
