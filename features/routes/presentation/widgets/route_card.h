// The card of one route in a list, built from plain route fields: a thumbnail focused on the
// holds with the climber's own progress as a dot, the name, the private badge, the grade, the
// rules and tags, the authors and the wall, the favourite heart and the report menu; a tap opens
// the route, a right click offers to open it or copy its link. And the cards of the wall's routes
// that are still uploading.
#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

#include "features/routes/domain/climbing_route.h"
#include "platform/async/lifetime_guard.h"
#include "platform/state/consumer_widget.h"

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace dorv::core {
struct UploadJob;
}
namespace dorv::l10n {
class AppLocalizations;
}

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
  std::optional<QString> wallName;
  bool hidden = false;
  std::function<void()> onOpen;  // before the route's page is opened
  std::optional<QDateTime> gradeSetAt;

  // The card's fields of a route: the points of its first photo and its first photo's URL.
  static RouteCardInput of(const ClimbingRoute& route);
};

// The climber's own progress on a route, as the card's dot shows it.
enum class ClimbStatus { none, tried, sent, flash };
ClimbStatus climbStatus(std::optional<qint64> attempts, std::optional<bool> sent);

class RouteCard final : public platform::state::ConsumerWidget {
  Q_OBJECT
 public:
  static constexpr int kThumb = 56;
  static constexpr int kDot = 20;
  static constexpr int kSide = 34;

  explicit RouteCard(RouteCardInput input, QWidget* parent = nullptr);
  ~RouteCard() override;
  const RouteCardInput& input() const { return input_; }
  ClimbStatus status() const { return status_; }
  bool isFavorite() const { return favorite_; }
  // Calls the list's callback, then pushes the route's page.
  void open();
  // Puts the route's short link on the clipboard at once; the link's document is written after.
  void copyLink();

 protected:
  void refresh(platform::state::WidgetRef& ref) override;

 private:
  class StatusDot;
  void toggleFavorite();

  RouteCardInput input_;
  ClimbStatus status_ = ClimbStatus::none;
  bool favorite_ = false;
  bool signedIn_ = false;
  QString uid_;
  StatusDot* dot_;
  QWidget* heart_;
  QPushButton* heartButton_ = nullptr;
  QWidget* menuSlot_;
  QWidget* menu_ = nullptr;
  platform::async::LifetimeGuard lifetime_;
};

// The progress of a route upload as the card says it: failed, waiting for the connection, or the
// percentage sent.
QString pendingRouteStatusText(const core::UploadJob& job, const l10n::AppLocalizations& l);

// One card per upload of a new route of the wall that is not done; nothing without one.
class PendingRouteCards final : public platform::state::ConsumerWidget {
  Q_OBJECT
 public:
  explicit PendingRouteCards(QString wallId, QWidget* parent = nullptr);
  ~PendingRouteCards() override;
  int shownJobs() const { return shown_; }

 protected:
  void refresh(platform::state::WidgetRef& ref) override;

 private:
  QString wallId_;
  QVBoxLayout* rows_;
  int shown_ = 0;
  platform::async::LifetimeGuard lifetime_;
};

}  // namespace dorv::routes
